'use strict';
// Writes the static web site of a release (scripts/release.sh calls it):
//
//   node site/build.js --out DIR --version V --manuals DIR --pages "A20TOOLS DORVANT ..."
//       --floppy A20TOOLS.IMG --emulators NODE_MODULES/emulators
//
//   index.html      the DOS prompt (dos.js, the emulators' files in emulators/)
//   dosbox.conf     the machines: the settings of the peer machine each
//   dosbox-x.conf   emulator starts as (suggested.js), A: the floppy
//   <PAGE>.html     each manual, from the same DOS text as the release's .TXT
//   report.html     the peer report (release/report/report.js) of the
//   rows/           committed snapshot of the peer cells, and its per-row views
//   README.TXT      how to open the site (it must be served)
//   THIRDPTY.TXT    the components of others it holds, and their sources
//   favicon.ico
//
// Nothing here depends on the time or the folder it runs in: the same inputs
// give the same bytes.

const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const { BASE_CONF } = require(path.join(ROOT, 'release/dosboxx/runner.js'));
const { DOSBOXX_MACHINES } = require(path.join(ROOT, 'release/dosboxx/machines.js'));
const report = require(path.join(ROOT, 'release/report/report.js'));
const SUGGESTED = require('./suggested.js');

// The emulator files the page loads: the loader and both backends.
const EMULATOR_FILES = ['emulators.js', 'wdosbox.js', 'wdosbox.wasm', 'wdosbox-x.js', 'wdosbox-x.wasm'];
// Each emulator's machine (dos.js names the same files).
const BACKEND_CONF = { dosbox: 'dosbox.conf', dosboxx: 'dosbox-x.conf' };

function options(argv) {
  const o = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`site: bad argument ${argv[i]}`);
    o[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ['out', 'version', 'manuals', 'pages', 'floppy', 'emulators']) {
    if (!o[key]) throw new Error(`site: --${key} is missing`);
  }
  return o;
}

const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function nav(pages, here) {
  const link = (href, text) => (href === here ? `<a class="here" href="${href}">${text}</a>` : `<a href="${href}">${text}</a>`);
  return '<nav aria-label="Pages of this site">' + [link('index.html', 'DOS prompt'),
    ...pages.map((p) => link(`${p}.html`, `${p} manual`)),
    link('report.html', 'Compatibility report')].join('\n') + '</nav>';
}

// The machine of the DOS prompt: the settings of the peer machine the
// emulator starts as, so the page shows what that machine's rows show; the
// floppy as A:, its files (dos.js reads them from the image) as C:.
function dosboxConf(version, backend) {
  const machine = DOSBOXX_MACHINES[SUGGESTED.BACKENDS[backend].peerMachine];
  const sections = {};
  for (const [section, keys] of Object.entries(BASE_CONF)) sections[section] = { ...keys };
  // DOSBox 0.74's peer machine runs Debian's DOSBox with its own settings;
  // the page's DOSBox takes the common ones.
  if (machine) {
    for (const [key, value] of Object.entries(machine.settings)) {
      const [section, name] = key.split('.');
      (sections[section] = sections[section] || {})[name] = value;
    }
  }
  let text = '';
  for (const [section, keys] of Object.entries(sections)) {
    text += `[${section}]\n`;
    for (const [key, value] of Object.entries(keys)) text += `${key}=${value}\n`;
  }
  return text + [
    '[autoexec]',
    '@echo off',
    'imgmount a A20TOOLS.IMG -t floppy',
    'mount c C',
    'a:',
    'echo.',
    `echo A20 toolkit ${version}. A: is the floppy A20TOOLS.IMG, C: holds the same files.`,
    `echo Type a command and Enter. Try, in this order: ${SUGGESTED.SEQUENCE.join(', ')}`,
    'echo The PC keeps its state between programs; New machine starts a fresh one.',
    // DOSBox's 8042 leaves "1" keys on the DOS line (the manual's words).
    ...(backend === 'dosbox' ? ['echo DOSBox may leave "1" keys on the DOS line after a program: press Esc.'] : []),
    'echo.',
    '@echo on',
    '',
  ].join('\n');
}

// The bullet of the manual's emulator section under `heading` that holds
// `phrase`, as one line: the page says a backend's quirk in the manual's
// words.
function manualBullet(text, heading, phrase) {
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  const at = lines.indexOf(heading);
  if (at < 0) throw new Error(`site: the manual has no "${heading}"`);
  const bullets = [];
  for (let i = at + 1; i < lines.length && !/^\S/.test(lines[i]); i++) {
    if (lines[i].startsWith('  - ')) bullets.push(lines[i].slice(4));
    else if (lines[i].startsWith('    ') && bullets.length) bullets[bullets.length - 1] += ' ' + lines[i].trim();
  }
  const found = bullets.find((b) => b.includes(phrase));
  if (!found) throw new Error(`site: no bullet under "${heading}" in the manual says "${phrase}"`);
  return found;
}

// What the manual says of each backend, beside the emulator's choice.
const QUIRKS = {
  dosboxx: ['DOSBox-X:', 'one switch'],
  dosbox: ['DOSBox 0.74 (the usual DOSBox):', 'ignores command 60h'],
};

function quirksHtml(manual) {
  return Object.entries(QUIRKS).map(([b, [heading, phrase]]) =>
    `<p class="quirks" data-quirks="${b}">${esc(SUGGESTED.BACKENDS[b].title)}, as the manual says: ` +
    `${esc(manualBullet(manual, heading, phrase))}</p>`).join('\n');
}

function backendOptions() {
  const label = {
    dosboxx: 'DOSBox-X (first prompt in about 2 s, 9 MB)',
    dosbox: 'DOSBox (about 0.5 s, 3 MB)',
  };
  const order = [SUGGESTED.DEFAULT_BACKEND, ...Object.keys(SUGGESTED.BACKENDS).filter((b) => b !== SUGGESTED.DEFAULT_BACKEND)];
  return order.map((b) => `<option value="${b}"${b === SUGGESTED.DEFAULT_BACKEND ? ' selected' : ''}>${label[b]}</option>`)
    .join('\n');
}

// A DOS manual's headings: a line underlined with = signs.
function withHeadings(html) {
  const lines = html.split('\n');
  return lines.map((l, i) => {
    const under = lines[i + 1];
    if (l.trim() && under && /^=+$/.test(under) && under.length === l.length) {
      return `<span class="heading" role="heading" aria-level="2">${l}</span>`;
    }
    if (/^=+$/.test(l) && i > 0 && lines[i - 1].length === l.length) return `<span aria-hidden="true">${l}</span>`;
    return l;
  }).join('\n');
}

function manualPage(name, text, pages, version) {
  const known = new Set(pages);
  const body = withHeadings(esc(text.replace(/\r\n/g, '\n'))).replace(/\b([A-Z0-9]{1,8})\.TXT\b/g,
    (all, base) => (known.has(base) && base !== name ? `<a href="${base}.html">${all}</a>` : all));
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${name}.TXT: A20 toolkit ${esc(version)}</title>
<link rel="icon" href="favicon.ico">
<link rel="stylesheet" href="site.css">
</head>
<body>
${nav(pages, `${name}.html`)}
<main>
<h1>${name}.TXT, the manual${name === 'A20TOOLS' ? ' of the toolkit' : ` of ${name}.EXE`}</h1>
<pre class="manual">${body}</pre>
</main>
</body>
</html>
`;
}

// The peer report as report.js writes it, from the committed snapshot of
// the peer cells (release/report/cells, which ./peers.sh --refresh
// writes), so the site needs no emulator run.
const SNAPSHOT = path.join(ROOT, 'release/report/cells');

function reportPage(out) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'a20site-report.'));
  try {
    const orderFile = path.join(SNAPSHOT, 'order.txt');
    const order = fs.existsSync(orderFile) ? fs.readFileSync(orderFile, 'utf8').split('\n').filter((l) => l) : [];
    report.build(work, order, SNAPSHOT, { site: 'index.html' });
    fs.copyFileSync(path.join(work, 'report.html'), path.join(out, 'report.html'));
    fs.cpSync(path.join(work, 'rows'), path.join(out, 'rows'), { recursive: true });
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// DOS text: CR LF line ends.
const dosText = (lines) => lines.join('\r\n') + '\r\n';

// How to open the site: a browser lets a page opened from the disk load no
// emulator (WebAssembly and workers need it served).
function readme(version) {
  return dosText([
    `A20 toolkit ${version}: the web site (A20SITE)`,
    '',
    'A DOS prompt in your browser, with the toolkit\'s programs on drive A:, the',
    'manuals and the emulators\' compatibility report. Opened from the disk',
    '(file://), the browser lets the page load no emulator: serve this folder',
    'from a web server on your own machine and open it there, for example:',
    '',
    '    python3 -m http.server --bind 127.0.0.1 --directory A20SITE 8000',
    '',
    'then http://127.0.0.1:8000/ in the browser. Nothing is fetched from',
    'anywhere else. THIRDPTY.TXT lists the components of others it holds.',
  ]);
}

// Every component of others in the site, with its licence and where its
// source is. The emulators' npm package ships no source of the
// WebAssembly builds: the written offer below stands for it (GPL 2.0,
// section 3b).
// The place the release is published, where the release names one
// ($A20_PRIMARY_SITE, as in the FreeDOS package's LSM).
function thirdParty(version, emulatorsPackage, primarySite = process.env.A20_PRIMARY_SITE || '') {
  const v = emulatorsPackage.version;
  const repo = (emulatorsPackage.repository && emulatorsPackage.repository.url || '').replace(/^git\+/, '');
  return dosText([
    `A20 toolkit ${version}: components of others in the web site (A20SITE)`,
    '',
    'The toolkit\'s own files (the programs, the manuals, the pages and their',
    'scripts) are under the MIT licence (LICENSE.TXT in A20TOOLS.ZIP). The',
    'programs hold no code of others. The web site holds these:',
    '',
    `  emulators/emulators.js      npm package "emulators" ${v} (js-dos), the`,
    '                              loader of the two emulators below',
    '  emulators/wdosbox.js        DOSBox, built to WebAssembly for the package',
    '  emulators/wdosbox.wasm',
    '  emulators/wdosbox-x.js      DOSBox-X, built to WebAssembly for the package',
    '  emulators/wdosbox-x.wasm',
    '',
    '  Licence: GNU General Public License, version 2 (emulators/LICENSE, the',
    `  package's own copy). Package: https://www.npmjs.com/package/emulators/v/${v}`,
    `  The package's repository: ${repo || 'as its package.json names it'}.`,
    '  DOSBox: https://www.dosbox.com, DOSBox-X: https://dosbox-x.com.',
    '',
    'WRITTEN OFFER OF THE SOURCE',
    '',
    'The npm package ships these WebAssembly builds without their source. For',
    'three years from the date of this release, the distributors of the A20',
    'toolkit will give anyone who asks, for no more than the cost of making',
    'and sending the copy, a complete machine-readable copy of the',
    'corresponding source of emulators/wdosbox.*, emulators/wdosbox-x.* and',
    `emulators/emulators.js as shipped here (npm "emulators" ${v}), on a medium`,
    'customarily used for software interchange, under the terms of the GNU',
    'General Public License, version 2. Ask through the place you got this',
    `release from${primarySite ? ` (${primarySite})` : ' (its issue tracker or its maintainers)'}, naming this`,
    `file and the toolkit's version, ${version}.`,
  ]);
}

// A 16x16 icon: "A20" in white on blue, as a 32-bit ICO.
function favicon() {
  const glyphs = {
    A: ['010', '101', '111', '101', '101'],
    2: ['110', '001', '010', '100', '111'],
    0: ['010', '101', '101', '101', '010'],
  };
  const size = 16;
  const px = Buffer.alloc(size * size * 4);
  for (let i = 0; i < size * size; i++) px.writeUInt32LE(0xff1f4e9a, i * 4);  // BGRA: blue
  ['A', '2', '0'].forEach((g, n) => {
    glyphs[g].forEach((row, y) => [...row].forEach((bit, x) => {
      if (bit !== '1') return;
      // Each glyph pixel 1x2, the text rows 3 to 12 from the top.
      for (const dy of [0, 1]) {
        const top = 3 + y * 2 + dy;
        const at = ((size - 1 - top) * size + 2 + n * 4 + x) * 4;  // the bitmap runs bottom up
        px.writeUInt32LE(0xffffffff, at);
      }
    }));
  });
  const header = Buffer.alloc(6 + 16);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(1, 4);
  const bmp = Buffer.alloc(40);
  bmp.writeUInt32LE(40, 0);
  bmp.writeInt32LE(size, 4);
  bmp.writeInt32LE(size * 2, 8);
  bmp.writeUInt16LE(1, 12);
  bmp.writeUInt16LE(32, 14);
  const mask = Buffer.alloc(size * 4);  // AND mask: rows of 32 bits, all opaque
  const image = Buffer.concat([bmp, px, mask]);
  header[6] = size;
  header[7] = size;
  header.writeUInt16LE(1, 10);
  header.writeUInt16LE(32, 12);
  header.writeUInt32LE(image.length, 14);
  header.writeUInt32LE(22, 18);
  return Buffer.concat([header, image]);
}

function main() {
  const o = options(process.argv.slice(2));
  const pages = o.pages.split(/\s+/).filter((p) => p);
  const emulatorsPackage = JSON.parse(fs.readFileSync(path.join(o.emulators, 'package.json'), 'utf8'));
  fs.rmSync(o.out, { recursive: true, force: true });
  fs.mkdirSync(path.join(o.out, 'emulators'), { recursive: true });
  const write = (name, data) => fs.writeFileSync(path.join(o.out, name), data);

  const manual = (p) => fs.readFileSync(path.join(o.manuals, `${p}.TXT`), 'latin1');
  for (const b of Object.keys(SUGGESTED.BACKENDS)) write(BACKEND_CONF[b], dosboxConf(o.version, b));
  fs.copyFileSync(o.floppy, path.join(o.out, 'A20TOOLS.IMG'));
  for (const f of EMULATOR_FILES) fs.copyFileSync(path.join(o.emulators, 'dist', f), path.join(o.out, 'emulators', f));
  fs.copyFileSync(path.join(o.emulators, 'LICENSE'), path.join(o.out, 'emulators', 'LICENSE'));
  // The sizes of what the page fetches, for its progress bar.
  const sizes = {};
  for (const f of ['A20TOOLS.IMG', ...Object.values(BACKEND_CONF), ...EMULATOR_FILES.map((x) => `emulators/${x}`)]) {
    sizes[f] = fs.statSync(path.join(o.out, f)).size;
  }
  const suggested = SUGGESTED.SEQUENCE.map((c) => `<kbd>${esc(c)}</kbd>`).join(', ');
  const index = fs.readFileSync(path.join(__dirname, 'index.html'), 'utf8')
    .replace(/@VERSION@/g, esc(o.version))
    .replace(/@EMULATORS_VERSION@/g, esc(emulatorsPackage.version))
    .replace('@NAV@', nav(pages, 'index.html'))
    .replace('@SUGGESTED@', suggested)
    .replace('@DEFAULT_TITLE@', esc(SUGGESTED.BACKENDS[SUGGESTED.DEFAULT_BACKEND].title))
    .replace('@BACKEND_OPTIONS@', backendOptions())
    .replace('@QUIRKS@', quirksHtml(manual('A20TOOLS')))
    .replace('@SIZES@', JSON.stringify(sizes));
  write('index.html', index);
  for (const f of ['dos.js', 'site.css']) fs.copyFileSync(path.join(__dirname, f), path.join(o.out, f));
  for (const p of pages) write(`${p}.html`, manualPage(p, manual(p), pages, o.version));
  reportPage(o.out);
  write('README.TXT', readme(o.version));
  write('THIRDPTY.TXT', thirdParty(o.version, emulatorsPackage));
  write('favicon.ico', favicon());
}

main();
