'use strict';
// The lines each program must print, built from what the machine shows:
// exact text where the machine decides it, a pattern where it does not (the
// driver's address, VARNOSK's counts). A state string holds one letter per
// shown source, E (enabled) or D (disabled), in panel order: XMS, Real, AT,
// PS/2, the XMS letter left out when there is no driver.

const ADDRESS = /^XMS Function Addr: (?!0000:0000)[0-9A-F]{4}:[0-9A-F]{4}$/;
// Calls in tens; 55 ticks are 3.021 s, or 3.076 s when the count was read
// just after a tick had begun.
const COUNT = /^(0|[1-9][0-9]*0) in 3\.(021|076) seconds$/;

// The driver DOSBox-X and DOSBox 0.74 both report.
function dosboxDriver(hma) {
  return { version: '03.00h (3.0)', revision: '3.1 (03.01h)', hma };
}

function driverLines(driver) {
  if (!driver) return ['No XMS Driver'];
  return [
    ADDRESS,
    `XMS Version: ${driver.version}`,
    `Driver Version: ${driver.revision}`,
    `HMA: ${driver.hma ? 'Present' : 'Absent'}`,
  ];
}

const DORVANT_LABELS = { XMS: '  --> XMS:  ', Real: '  --> Real: ', AT: '  --> AT:   ', PS2: '  --> PS/2: ' };
const BELMIRO_LABELS = {
  XMS: '  --> XMS A20 Line:  ',
  Real: '  --> Real A20 Line: ',
  AT: '  --> AT A20 Line:   ',
  PS2: '  --> PS/2 A20 Line: ',
};

function sources(driver, words) {
  const list = driver ? ['XMS', 'Real'] : ['Real'];
  if (words.some((w) => w === '/PS2' || w === '/ps2')) list.push('PS2');
  if (words.some((w) => w === '/AT' || w === '/at')) list.splice(list.indexOf('Real') + 1, 0, 'AT');
  return list;
}

function panel(labels, shown, states) {
  if (states.length !== shown.length) {
    throw new Error(`state "${states}" does not fit the sources ${shown.join(', ')}`);
  }
  return shown.map((s, i) => {
    const c = states[i];
    if (c !== 'E' && c !== 'D') throw new Error(`state letter ${c} in "${states}"`);
    return labels[s] + (c === 'E' ? 'Enabled' : 'Disabled');
  });
}

const words = (args) => args.split(/\s+/).filter((w) => w !== '');
const bool = (on) => `A20 Enabled: ${on ? 'TRUE' : 'FALSE'}`;

// TALMORE [E|D]: the port 92h bit before and, when switched, after.
function talmore(args, before, after) {
  const lines = [bool(before)];
  const letter = (words(args)[0] || '').charAt(0).toUpperCase();
  if (letter === 'E' || letter === 'D') {
    lines.push('', letter === 'E' ? 'Enable A20' : 'Disable A20', '', bool(after));
  }
  return { stdout: lines };
}

// KESTRIN [e|E|d|D]: the 8042 output port bit, then twice after the write.
function kestrin(args, first, second, third) {
  const lines = [bool(first)];
  const word = words(args)[0] || '';
  if (['e', 'E', 'd', 'D'].includes(word)) {
    lines.push(word.toUpperCase() === 'E' ? 'Enabling Keyboard Controller A20 Line'
      : 'Disabling Keyboard Controller A20 Line', bool(second), bool(third));
  }
  return { stdout: lines };
}

// What DORVANT, BELMIRO, VARNOSK and A20SCAN show on a processor older than
// the 386: their start-up's one line on standard error, exit code 1.
function needs386() {
  return { stdout: [], stderr: ['This program needs an 80386 or later processor.'], exitCode: 1 };
}

const DORVANT_HELP = [
  'DORVANT.EXE [E[nable]|D[isable]] [/PS2] [/AT]',
  '  A20 Line XMS Local Enable/Disable/Status',
  '  /PS2 - PS/2 Control Info (Port 92h)',
  '  /AT - AT Control Info (Keyboard Controller)',
];

// DORVANT: entry panel, and for E or D the switch's two panels, or its
// error code (two hex digits) in place of them.
function dorvant(args, driver, entry, o = {}) {
  const w = words(args);
  if (['/?', '/h', '/H'].includes(w[0])) return { stdout: DORVANT_HELP };
  const shown = sources(driver, w);
  const lines = driverLines(driver);
  if (!driver) return { stdout: lines.concat(panel(DORVANT_LABELS, shown, entry)) };
  lines.push('', 'A20 Status:', ...panel(DORVANT_LABELS, shown, entry));
  const letter = (w[0] || '').charAt(0).toUpperCase();
  if (letter === 'E' || letter === 'D') {
    lines.push('', letter === 'E' ? 'Enable A20' : 'Disable A20', '');
    if (o.error) {
      lines.push(`${letter === 'E' ? 'XMSA20Enable' : 'XMSA20Disable'} Error: ${o.error}h`);
    } else {
      lines.push('A20 Status:', ...panel(DORVANT_LABELS, shown, o.now));
      lines.push('A20 Status:', ...panel(DORVANT_LABELS, shown, o.later));
    }
  }
  return { stdout: lines };
}

// BELMIRO: entry panel, then the tests, each {fn: 'E'|'D', now, later} or
// {fn, error}. /I reports only.
function belmiro(args, driver, entry, tests = []) {
  const w = words(args);
  const shown = sources(driver, w);
  const lines = driverLines(driver);
  if (!driver) return { stdout: lines.concat(panel(BELMIRO_LABELS, shown, entry)) };
  lines.push('On Enter', ...panel(BELMIRO_LABELS, shown, entry));
  const info = w.includes('/I') || w.includes('/i');
  if (!info) {
    for (const t of tests) {
      const label = t.fn === 'E' ? 'Local Enabling: ' : 'Local Disabling: ';
      if (t.error) {
        lines.push(`${label}Error: ${t.error}h`);
      } else {
        lines.push(`${label}Success`, ...panel(BELMIRO_LABELS, shown, t.now));
        lines.push('3 Seconds Wait...', ...panel(BELMIRO_LABELS, shown, t.later));
      }
    }
  }
  return { stdout: lines };
}

// VARNOSK's warnings, by what each says.
const W = {
  xmsOnEnterOn: 'Warning: XMS A20 Line Enabled on enter',
  realOnEnterOn: 'Warning: Real A20 Line Enabled on enter',
  xmsOnEnterOff: 'Warning: XMS A20 Line Disabled on enter',
  realOnEnterOff: 'Warning: Real A20 Line Disabled on enter',
  xmsAfterEnable: 'Warning: XMS A20 Line Disabled after enabling',
  realAfterEnable: 'Warning: Real A20 Line Disabled after enabling',
  xmsAfterDisable: 'Warning: XMS A20 Line Enabled after disabling',
  realAfterDisable: 'Warning: Real A20 Line Enabled after disabling',
};

// VARNOSK: both measurements, the warnings in between; o.error ends the run
// with the failed call's line (o.error = {fn: 'E'|'D', code}).
function varnosk(args, driver, warnings = [], o = {}) {
  const w = words(args);
  const reverse = w.includes('/R') || w.includes('/r');
  const lines = driverLines(driver);
  if (!driver) return { stdout: lines, stderr: [] };
  const stderr = ['3 Seconds Wait...'];
  lines.push('', 'Query A20 Line Status Measurement', COUNT, '');
  lines.push(reverse ? 'Reverse Order Execution (Disable then Enable)' : 'Direct Order Execution (Enable then Disable)');
  lines.push(...warnings.map((k) => {
    if (!W[k]) throw new Error(`no warning ${k}`);
    return W[k];
  }));
  if (o.error) {
    lines.push(`${o.error.fn === 'E' ? 'XMSA20Enable' : 'XMSA20Disable'} Error: ${o.error.code}h`);
    return { stdout: lines, stderr };
  }
  lines.push('Change A20 Line Measurement', COUNT);
  stderr.push('3 Seconds Wait...');
  return { stdout: lines, stderr };
}

// A20SCAN: the sources on entry (one letter each, in screen order: XMS,
// Real, AT, PS/2, BIOS status; no XMS letter without a driver; N for a BIOS
// without the A20 service), the BIOS's
// gates line, and the four method lines (BIOS, 8042, port 92h, XMS) as
// written after the label. The entry state the program switches away from
// and back to is the memory wrap's. /I shows the sources only. Exit code
// 192 + 1 BIOS + 2 8042 + 4 port 92h + 8 XMS for the methods that work.
const SCAN_SOURCE_LABELS = ['  XMS driver (07h):   ', '  Memory wrap (Real): ', '  8042 (AT):          ',
  '  Port 92h (PS/2):    ', '  BIOS (2402h):       '];
const SCAN_METHOD_LABELS = ['  BIOS (2401h/2400h): ', '  8042 (D1h):         ', '  Port 92h (bit 1):   ',
  '  XMS (05h/06h):      '];

// "works" in the direction away from `on` and back, one test each way.
function scanWorks(on) {
  return on ? 'works (off: 1 test, on: 1 test)' : 'works (on: 1 test, off: 1 test)';
}

function a20scan(args, driver, entry, gates, methods = []) {
  const labels = driver ? SCAN_SOURCE_LABELS : SCAN_SOURCE_LABELS.slice(1);
  if (entry.length !== labels.length) throw new Error(`state "${entry}" does not fit A20SCAN's sources`);
  const lines = driverLines(driver);
  lines.push('', 'A20 sources on entry:');
  [...entry].forEach((c, i) => {
    if (c !== 'E' && c !== 'D' && c !== 'N') throw new Error(`state letter ${c} in "${entry}"`);
    lines.push(labels[i] + { E: 'Enabled', D: 'Disabled', N: 'not supported' }[c]);
  });
  lines.push(`  BIOS gates (2403h): ${gates}`);
  if (words(args).some((w) => w === '/I' || w === '/i')) return { stdout: lines, exitCode: 0 };
  if (methods.length !== 4) throw new Error('A20SCAN needs four method lines');
  const on = entry[driver ? 1 : 0] === 'E';
  lines.push('', `Methods, each switched to ${on ? 'Disabled' : 'Enabled'} and back:`);
  methods.forEach((m, i) => lines.push(SCAN_METHOD_LABELS[i] + m));
  lines.push('', `A20 is ${on ? 'Enabled' : 'Disabled'} again, as on entry.`);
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

module.exports = { talmore, kestrin, needs386, dorvant, belmiro, varnosk, a20scan, scanWorks, dosboxDriver, mismatch, ADDRESS, COUNT, W };
