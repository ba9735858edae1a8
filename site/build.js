'use strict';
// Writes the static web site of a release (scripts/release.sh calls it):
//
//   node site/build.js --out DIR --version V --manuals DIR --pages "A20TOOLS DORVANT ..."
//       --floppy A20TOOLS.IMG --emulators NODE_MODULES/emulators
//
//   index.html      the DOS prompt (dos.js, the emulators' files in emulators/)
//   dosbox.conf     the machine: the peer rows' DOSBox-X settings, A: the floppy
//   <PAGE>.html     each manual, from the same DOS text as the release's .TXT
//   report.html     the peer report (release/report/report.js) of the
//                   committed snapshot of the peer cells
//
// Nothing here depends on the time or the folder it runs in: the same inputs
// give the same bytes.

const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');
const { BASE_CONF } = require(path.join(ROOT, 'release/dosboxx/runner.js'));
const report = require(path.join(ROOT, 'release/report/report.js'));

// The emulator files the page loads: the loader and both backends.
const EMULATOR_FILES = ['emulators.js', 'wdosbox.js', 'wdosbox.wasm', 'wdosbox-x.js', 'wdosbox-x.wasm'];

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
  return '<nav>' + [link('index.html', 'DOS prompt'), ...pages.map((p) => link(`${p}.html`, p)),
    link('report.html', 'Compatibility report')].join('\n') + '</nav>';
}

// The machine of the DOS prompt: the settings every peer session starts
// from, so the page shows what the peer rows show; the floppy as A:, its
// files (dos.js reads them from the image) as C:.
function dosboxConf(version) {
  let text = '';
  for (const [section, keys] of Object.entries(BASE_CONF)) {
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
    'echo Type a command and Enter, for example DORVANT E, KESTRIN, A20SCAN or DORVANT /?',
    'echo The PC keeps its state between programs; New machine starts a fresh one.',
    'echo.',
    '@echo on',
    '',
  ].join('\n');
}

function manualPage(name, text, pages, version) {
  const known = new Set(pages);
  const body = esc(text.replace(/\r\n/g, '\n')).replace(/\b([A-Z0-9]{1,8})\.TXT\b/g,
    (all, base) => (known.has(base) && base !== name ? `<a href="${base}.html">${all}</a>` : all));
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${name}.TXT: A20 toolkit ${esc(version)}</title>
<link rel="stylesheet" href="site.css">
</head>
<body>
${nav(pages, `${name}.html`)}
<pre class="manual">${body}</pre>
</body>
</html>
`;
}

// The peer report as report.js writes it, from the committed snapshot of
// the peer cells (release/report/cells, which ./peers.sh --refresh
// writes), so the site needs no emulator run.
const SNAPSHOT = path.join(ROOT, 'release/report/cells');

function reportPage() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'a20site-report.'));
  try {
    const orderFile = path.join(SNAPSHOT, 'order.txt');
    const order = fs.existsSync(orderFile) ? fs.readFileSync(orderFile, 'utf8').split('\n').filter((l) => l) : [];
    report.build(work, order, SNAPSHOT);
    return fs.readFileSync(path.join(work, 'report.html'));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function main() {
  const o = options(process.argv.slice(2));
  const pages = o.pages.split(/\s+/).filter((p) => p);
  const emulatorsPackage = JSON.parse(fs.readFileSync(path.join(o.emulators, 'package.json'), 'utf8'));
  fs.rmSync(o.out, { recursive: true, force: true });
  fs.mkdirSync(path.join(o.out, 'emulators'), { recursive: true });
  const write = (name, data) => fs.writeFileSync(path.join(o.out, name), data);

  const index = fs.readFileSync(path.join(__dirname, 'index.html'), 'utf8')
    .replace(/@VERSION@/g, esc(o.version))
    .replace(/@EMULATORS_VERSION@/g, esc(emulatorsPackage.version))
    .replace('@NAV@', nav(pages, 'index.html'));
  write('index.html', index);
  for (const f of ['dos.js', 'site.css']) fs.copyFileSync(path.join(__dirname, f), path.join(o.out, f));
  write('dosbox.conf', dosboxConf(o.version));
  fs.copyFileSync(o.floppy, path.join(o.out, 'A20TOOLS.IMG'));
  for (const f of EMULATOR_FILES) fs.copyFileSync(path.join(o.emulators, 'dist', f), path.join(o.out, 'emulators', f));
  fs.copyFileSync(path.join(o.emulators, 'LICENSE'), path.join(o.out, 'emulators', 'LICENSE'));
  for (const p of pages) {
    write(`${p}.html`, manualPage(p, fs.readFileSync(path.join(o.manuals, `${p}.TXT`), 'latin1'), pages, o.version));
  }
  write('report.html', reportPage());
}

main();
