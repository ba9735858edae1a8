#!/usr/bin/env node
'use strict';
// The words of the programs' screens for the JavaScript that reads screens
// back (the peer report's compatibility table, the peer tests' model of
// A20SCAN's screen): every constant of the program logic (lib/, tools/)
// that is a string or a list of strings, as its source defines it, written
// to release/screen_words.json by file and name.
//
//   node scripts/screen-words.js update   writes release/screen_words.json
//   node scripts/screen-words.js check    fails when it is not what update writes
//
// A constant counts when its declaration starts a line and its value is
// nothing but string literals: `const char kLabel[] = "  8042 (AT): ";`,
// `const char* const Words[2] = {"Disabled", "Enabled"};`, or a struct of
// strings such as `const A20Labels DorvantLabels = { "  --> XMS:  ", ... };`.

const fs = require('fs');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const OUT = path.join(ROOT, 'release', 'screen_words.json');
const DIRS = ['lib', 'tools'];

// The value of a C string literal's body: the escapes the sources use.
function unescape(body, where) {
  return body.replace(/\\(x[0-9A-Fa-f]{1,2}|[0-7]{1,3}|.)/g, (all, e) => {
    if (e[0] === 'x') return String.fromCharCode(parseInt(e.slice(1), 16));
    if (/^[0-7]/.test(e)) return String.fromCharCode(parseInt(e, 8));
    const simple = { r: '\r', n: '\n', t: '\t', '\\': '\\', '"': '"', "'": "'", '?': '?' };
    if (!(e in simple)) throw new Error(`${where}: escape \\${e} not understood`);
    return simple[e];
  });
}

// One value: adjacent literals joined; a braced list gives an array.
function value(rhs, where) {
  const text = rhs.trim();
  const literals = (s) => {
    const parts = [];
    const rest = s.replace(/"((?:[^"\\\n]|\\.)*)"/g, (all, body) => {
      parts.push(unescape(body, where));
      return ' ';
    });
    return /^\s*$/.test(rest) ? parts.join('') : null;
  };
  if (text.startsWith('{')) {
    if (!text.endsWith('}')) return null;
    const items = text.slice(1, -1).split(/,(?=(?:[^"]*"[^"]*")*[^"]*$)/).map((s) => s.trim()).filter((s) => s !== '');
    const values = items.map(literals);
    return values.length > 0 && values.every((v) => v !== null) ? values : null;
  }
  return text.startsWith('"') ? literals(text) : null;
}

const DECLARATION = /^[ \t]*(?:static[ \t]+)?const[ \t]+\w+(?:[ \t]*\*[ \t]*const)?[ \t]+(\w+)[ \t]*(?:\[\w*\])?[ \t]*=([^;]*);/gm;

function collect() {
  const files = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(ROOT, dir), { withFileTypes: true })) {
      const rel = `${dir}/${entry.name}`;
      if (entry.isDirectory()) walk(rel);
      else if (/\.(cpp|h)$/.test(entry.name)) {
        const source = fs.readFileSync(path.join(ROOT, rel), 'utf8').replace(/\/\/[^\n]*/g, '');
        const words = {};
        for (const m of source.matchAll(DECLARATION)) {
          const v = value(m[2], `${rel}: ${m[1]}`);
          if (v !== null) words[m[1]] = v;
        }
        if (Object.keys(words).length > 0) files[rel] = words;
      }
    }
  };
  for (const dir of DIRS) walk(dir);
  const sorted = {};
  for (const file of Object.keys(files).sort()) sorted[file] = files[file];
  return sorted;
}

function render() {
  return JSON.stringify({
    about: 'Written by scripts/screen-words.js update from the constants of lib/ and tools/; do not edit.',
    files: collect(),
  }, null, 2) + '\n';
}

function main(argv) {
  const mode = argv[0];
  if (mode === 'update') {
    fs.writeFileSync(OUT, render());
    return 0;
  }
  if (mode === 'check') {
    const want = render();
    const have = fs.existsSync(OUT) ? fs.readFileSync(OUT, 'utf8') : '';
    if (have === want) return 0;
    process.stderr.write('screen-words: release/screen_words.json is not what the sources say; ' +
      'run node scripts/screen-words.js update\n');
    return 1;
  }
  process.stderr.write('usage: node scripts/screen-words.js update|check\n');
  return 2;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = { collect, value };
