'use strict';
// The lines a program must print where the simulated PC cannot show them
// (the 386 programs' processor check on an older processor; the site's
// DOSBox A20SCAN /I, which no peer row runs): exact text where the machine
// decides it, a pattern where it does not (the driver's address). Every
// other peer row is a raw capture that the one judge holds (tests/peer/judge).

const { screenWords } = require('../../../release/screen_words');

// The labels and words as the programs' sources define them.
const REPORT = screenWords('lib/xms_report.cpp');
const SCAN = screenWords('tools/a20scan/a20scan.cpp');
const SCAN_METHODS = screenWords('tools/a20scan/methods.cpp');
const [DISABLED, ENABLED] = screenWords('lib/hex_text.cpp').StatusWord;

const literal = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const ADDRESS = new RegExp(`^${literal(REPORT.kEntryLabel)}(?!0000:0000)[0-9A-F]{4}:[0-9A-F]{4}$`);

// The driver DOSBox-X and DOSBox 0.74 both report.
function dosboxDriver(hma) {
  return { version: '03.00h (3.0)', revision: '3.1 (03.01h)', hma };
}

function driverLines(driver) {
  if (!driver) return [REPORT.kNoDriverText];
  return [
    ADDRESS,
    REPORT.kVersionLabel + driver.version,
    REPORT.kRevisionLabel + driver.revision,
    REPORT.kHmaLabel + (driver.hma ? REPORT.kHmaPresentText : REPORT.kHmaAbsentText),
  ];
}

const words = (args) => args.split(/\s+/).filter((w) => w !== '');

// What DORVANT, BELMIRO, VARNOSK and A20SCAN show on a processor older than
// the 386: their start-up's one line on standard error, exit code 1.
function needs386() {
  return { stdout: [], stderr: ['This program needs an 80386 or later processor.'], exitCode: 1 };
}

// A20SCAN: the sources on entry (one letter each, in screen order: XMS,
// Real, AT, PS/2, BIOS status; no XMS letter without a driver; N for a BIOS
// without the A20 service), the BIOS's
// gates line, and the four method lines (BIOS, 8042, port 92h, XMS) as
// written after the label. The entry state the program switches away from
// and back to is the memory wrap's. /I shows the sources only. Exit code
// 192 + 1 BIOS + 2 8042 + 4 port 92h + 8 XMS for the methods that work.
const SCAN_SOURCE_LABELS = [SCAN.kXmsLabel, SCAN.kRealLabel, SCAN.kAtLabel, SCAN.kPs2Label, SCAN.kBiosStatusLabel];
const SCAN_METHOD_LABELS = [SCAN_METHODS.kBiosLabel, SCAN_METHODS.kKbcLabel, SCAN_METHODS.kPort92Label,
  SCAN_METHODS.kXmsLabel];

function a20scan(args, driver, entry, gates, methods = []) {
  const labels = driver ? SCAN_SOURCE_LABELS : SCAN_SOURCE_LABELS.slice(1);
  if (entry.length !== labels.length) throw new Error(`state "${entry}" does not fit A20SCAN's sources`);
  const lines = driverLines(driver);
  lines.push('', 'A20 sources on entry:');
  [...entry].forEach((c, i) => {
    if (c !== 'E' && c !== 'D' && c !== 'N') throw new Error(`state letter ${c} in "${entry}"`);
    lines.push(labels[i] + { E: ENABLED, D: DISABLED, N: SCAN.kNotSupported }[c]);
  });
  lines.push(SCAN.kBiosSupportLabel + gates);
  if (words(args).some((w) => w === '/I' || w === '/i')) return { stdout: lines, exitCode: 0 };
  if (methods.length !== 4) throw new Error('A20SCAN needs four method lines');
  const on = entry[driver ? 1 : 0] === 'E';
  lines.push('', `Methods, each switched to ${on ? DISABLED : ENABLED} and back:`);
  methods.forEach((m, i) => lines.push(SCAN_METHOD_LABELS[i] + m));
  lines.push('', `A20 is ${on ? ENABLED : DISABLED} again, as on entry.`);
  if (driver) {
    lines.push("The BIOS, 8042 and port 92h tests went behind the XMS driver's back:",
      'its own A20 count is untouched by them.');
  }
  const exitCode = 192 + methods.reduce((mask, m, i) => mask | (m.startsWith('works') ? 1 << i : 0), 0);
  return { stdout: lines, exitCode };
}

// Compares text (CR LF lines) with the expected lines; null when it fits,
// else a readable account of the first difference.
function mismatch(text, expected, what) {
  if (text === null || text === undefined) return `${what}: nothing captured`;
  const want = expected.map((l) => (l instanceof RegExp ? l : String(l)));
  const wanted = want.length === 0 ? '' : want.map((l) => (l instanceof RegExp ? '<' + l.source + '>' : l)).join('\r\n') + '\r\n';
  if (want.length === 0) return text === '' ? null : `${what}: expected nothing, got ${JSON.stringify(text)}`;
  if (!text.endsWith('\r\n')) return `${what}: does not end with CR LF: ${JSON.stringify(text)}\nexpected:\n${wanted}`;
  const got = text.slice(0, -2).split('\r\n');
  for (let i = 0; i < Math.max(got.length, want.length); i++) {
    const g = got[i];
    const e = want[i];
    const ok = g !== undefined && e !== undefined && (e instanceof RegExp ? e.test(g) : e === g);
    if (!ok) {
      return `${what}: line ${i + 1} is ${JSON.stringify(g)}, expected ${e instanceof RegExp ? e : JSON.stringify(e)}\n` +
        `got:\n${text}\nexpected:\n${wanted}`;
    }
  }
  return null;
}

module.exports = { needs386, a20scan, dosboxDriver, mismatch, ADDRESS };
