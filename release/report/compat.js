'use strict';
// The compatibility table: one line per machine, one column per behaviour,
// each cell read from the program rows of the report (never typed), with
// the rows it was read from and a mark where the machine differs from a
// real AT.
//
// A machine is an emulator with its board (a cell's "emulator" field: the
// boot peers' QEMU pc with A20 on and off at start is one machine), or, for
// rows without that field, the report column itself (each DOSBox-X setting).
// Where a row carries "realStdout" (what the simulated PC wired as a real AT
// printed for the same command), a behaviour is marked when the real AT's
// line differs; otherwise when the row has a "differs" sentence.

const BEHAVIOURS = [
  { id: 'start', title: 'A20 at start' },
  { id: 'port92', title: 'wrap follows port 92h' },
  { id: 'kbc', title: 'wrap follows the 8042 (D1h)' },
  { id: 'bios', title: 'wrap follows INT 15h 2400h/2401h' },
  { id: 'xms', title: 'wrap follows the XMS driver (05h/06h)' },
  { id: 'gates', title: 'how the two gates combine' },
  { id: 'port92Back', title: 'port 92h reads back' },
  { id: 'kbcBack', title: 'D0h reads back' },
  { id: 'count', title: 'driver local count' },
  { id: 'hma', title: 'HMA' },
  { id: 'int15', title: 'INT 15h 2402h / 2403h' },
  { id: 'quirks', title: 'quirks the rows found' },
];

// The labels and words the programs write, from their sources.
const { screenWords } = require('../screen_words');
const SCAN = screenWords('tools/a20scan/a20scan.cpp');
const SCAN_METHODS = screenWords('tools/a20scan/methods.cpp');
const PANEL = screenWords('lib/status_panel.cpp');
const REPORT = screenWords('lib/xms_report.cpp');
const [DISABLED, ENABLED] = screenWords('lib/hex_text.cpp').StatusWord;
const STATUS_LABEL = {
  TALMORE: screenWords('tools/talmore/talmore.cpp').kStatusLabel,
  KESTRIN: screenWords('tools/kestrin/kestrin.cpp').kStatusLabel,
};

const METHOD_LINES = {
  port92: SCAN_METHODS.kPort92Label,
  kbc: SCAN_METHODS.kKbcLabel,
  bios: SCAN_METHODS.kBiosLabel,
  xms: SCAN_METHODS.kXmsLabel,
};

function lines(text) {
  return (text || '').split('\r\n');
}

function after(text, prefix) {
  const line = lines(text).find((l) => l.startsWith(prefix));
  return line === undefined ? null : line.slice(prefix.length);
}

const word = (state) => (state === ENABLED ? 'on' : state === DISABLED ? 'off' : state);

// "works (on: 1 test, off: 1 test)" -> "works"
function verdictOf(text) {
  return text === null ? null : text.replace(/ \(.*$/, '');
}

// Both panels' labels, each with its source: xms, real, at, ps2 in the
// order the panel's label set lists them.
const PANEL_KEYS = [PANEL.DorvantLabels, PANEL.BelmiroLabels]
  .flatMap((set) => set.map((label, i) => [label, ['xms', 'real', 'at', 'ps2'][i]]));

// The four-source panels of DORVANT /AT /PS2 and BELMIRO /AT /PS2 in the
// order written: {xms, real, at, ps2}, each 'E' or 'D'.
function panels(c) {
  const out = [];
  let p = null;
  for (const l of lines(c.stdout)) {
    const at = PANEL_KEYS.findIndex(([label]) => l.startsWith(label));
    const state = at < 0 ? null : l.slice(PANEL_KEYS[at][0].length);
    if (state !== ENABLED && state !== DISABLED) continue;
    const key = PANEL_KEYS[at][1];
    if (key === 'xms' || (key === 'real' && (!p || 'real' in p))) {
      p = {};
      out.push(p);
    }
    p[key] = state[0];
  }
  return out.filter((q) => 'real' in q && 'at' in q && 'ps2' in q);
}

// The last "A20 Enabled:" line of TALMORE or KESTRIN.
function lastState(c) {
  const label = STATUS_LABEL[c.program];
  const all = label ? lines(c.stdout).filter((l) => l.startsWith(label)) : [];
  return all.length ? all[all.length - 1].slice(label.length) : null;
}

function anchor(c) {
  return rowAnchor(c.program, c.session || '', c.args || '');
}

function rowAnchor(program, session, args) {
  const slug = (t) => t.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
  return `row-${program.toLowerCase()}-${slug(session) || 'alone'}-${slug(args) || 'none'}`;
}

// A value with the rows that show it and whether it differs from a real AT.
// `cells` (not enumerated) keeps the rows themselves, for the report's
// links to each row's evidence.
function value(text, from, differs = '', note = '') {
  const v = { text, from: [...new Set(from.map(anchor))], differs, note };
  Object.defineProperty(v, 'cells', { value: from, enumerable: false });
  return v;
}

// Whether a row's own output differs from the real AT's.
function rowDiffers(c) {
  if (c.realStdout !== undefined && c.realStdout !== null) return c.realStdout !== c.stdout;
  return Boolean(c.differs);
}

// Whether the real AT shows another line where the machine shows `line`.
function realDiffers(c, prefix) {
  if (c.realStdout === undefined || c.realStdout === null) return null;
  return after(c.realStdout, prefix) !== after(c.stdout, prefix);
}

// A20SCAN on an 8086 or 8088 says that there is no A20 line at all.
const NO_A20_LINE = 'has no A20 line';

function start(cells) {
  for (const c of cells) {
    if (c.program === 'A20SCAN' && c.stdout && c.stdout.includes(NO_A20_LINE)) {
      return value('no A20 line (an 8086)', [c]);
    }
    const s = c.program === 'A20SCAN' ? after(c.stdout, SCAN.kRealLabel)
      : c.program === 'DORVANT' ? after(c.stdout, PANEL.DorvantLabels[1])
        : c.program === 'BELMIRO' ? after(c.stdout, PANEL.BelmiroLabels[1]) : null;
    if (s === ENABLED || s === DISABLED) return value(word(s), [c]);
  }
  // No program that sees the line ran (a processor older than the 386 stops
  // the others): port 92h's bit is the nearest thing, and is named so.
  const talmore = cells.find((c) => c.program === 'TALMORE' && !c.session && !(c.args || '') && c.stdout);
  const bit = talmore ? lastState(talmore) : null;
  if (bit === 'TRUE' || bit === 'FALSE') return value(`port 92h's bit ${bit === 'TRUE' ? 'on' : 'off'}`, [talmore]);
  return null;
}

// A run of a session starts from what the programs before it left: name
// them ("on after TALMORE D, then KESTRIN E"), since the line alone does not
// tell that start from a fresh machine's.
function startNote(c, cells) {
  if (!c.session) return '';
  const m = /\(([^()]*)\)\s*$/.exec(c.session);
  if (m) return ` after ${m[1]}`;
  // Else the command run just before it in its session, if any.
  const mine = cells.filter((x) => x.machine === c.machine && x.session === c.session);
  const before = mine[mine.indexOf(c) - 1];
  return before ? ` after ${[before.program, before.args].filter(Boolean).join(' ')}` : '';
}

// A20SCAN's verdict for one method, per start state where they differ.
function method(cells, id) {
  const runs = cells.filter((c) => c.program === 'A20SCAN' && (c.args || '') === '' && c.stdout);
  const machines = [...new Set(cells.map((c) => c.machine))];
  const seen = [];
  for (const c of runs) {
    const v = verdictOf(after(c.stdout, METHOD_LINES[id]));
    if (v === null) continue;
    const from = word(after(c.stdout, SCAN.kRealLabel)) + startNote(c, cells);
    let d = realDiffers(c, METHOD_LINES[id]);
    if (d === null) d = Boolean(c.differs);
    const real = c.realStdout ? verdictOf(after(c.realStdout, METHOD_LINES[id])) : null;
    // Which run: the start it came from, and the machine where several
    // share the line.
    const where = `from ${from}${machines.length > 1 ? `, ${c.machine}` : ''}`;
    seen.push({ v, from, c, differs: d ? (real ? `a real AT: ${real} (${where})` : `${c.differs} (${where})`) : '' });
  }
  if (seen.length === 0) return null;
  const texts = [...new Set(seen.map((s) => s.v))];
  const differing = seen.filter((s) => s.differs);
  // Each start of its own where the verdicts differ, or where only some of
  // them differ from a real AT's: the cell says which run the mark is for.
  const byStart = [...new Set(seen.map((s) => `${s.v} (from ${s.from})`))];
  const text = byStart.length === 1 || (texts.length === 1 && (differing.length === 0 || differing.length === seen.length))
    ? texts[0] : byStart.join('; ');
  const v = value(text, seen.map((s) => s.c), differing.length ? [...new Set(differing.map((s) => s.differs))].join('; ') : '');
  // The evidence of the mark: the first run that differs.
  if (differing.length) Object.defineProperty(v, 'evidence', { value: differing[0].c, enumerable: false });
  return v;
}

// TALMORE E/D (port 92h) or KESTRIN e/d (D0h), run alone: whether the bit
// reads back what was written.
function readBack(cells, program, on, off) {
  const alone = cells.filter((c) => c.program === program && !c.session && c.stdout);
  const e = alone.find((c) => c.args === on);
  const d = alone.find((c) => c.args === off);
  if (!e || !d) return null;
  const got = [lastState(e), lastState(d)];
  const text = got[0] === 'TRUE' && got[1] === 'FALSE' ? 'yes'
    : got[0] === got[1] ? `no: stays ${got[0] === 'TRUE' ? 'on' : 'off'}`
      : `no: ${got[0]} after ${on}, ${got[1]} after ${off}`;
  const real = [e, d].filter((c) => c.realStdout).map((c) => lastState({ ...c, stdout: c.realStdout }));
  let differs = '';
  if (real.length === 2 && (real[0] !== got[0] || real[1] !== got[1])) {
    differs = `a real AT reads ${real[0]} after ${on}, ${real[1]} after ${off}`;
  } else if (real.length < 2 && text !== 'yes') {
    differs = e.differs || d.differs || 'a real AT reads back what was written';
  }
  return value(text, [e, d], differs);
}

// How the line follows the two gates, from what the rows showed: a gate
// whose bit does not move (locked); the line on with both bits clear (no
// gate); the line off while a bit is set (the last write wins); both bits
// moving together at one switch (one latch); a disable refused while the
// other gate held the line (OR, as a real AT).
function gates(cells, port92Back, kbcBack) {
  if (port92Back && kbcBack && port92Back.text.startsWith('no: stays') && port92Back.text === kbcBack.text) {
    return value(`locked ${port92Back.text.slice('no: stays '.length)}`, cells.filter((c) => port92Back.from.concat(kbcBack.from).includes(anchor(c))),
      'a real AT switches the line');
  }
  const withPanels = cells.map((c) => ({ c, p: panels(c) })).filter((x) => x.p.length);
  const scans = cells.filter((c) => c.program === 'A20SCAN' && c.stdout).map((c) => ({
    c,
    p: [{ real: (after(c.stdout, SCAN.kRealLabel) || ' ')[0], at: (after(c.stdout, SCAN.kAtLabel) || ' ')[0],
      ps2: (after(c.stdout, SCAN.kPs2Label) || ' ')[0] }],
  }));
  const all = withPanels.concat(scans);
  const none = all.find((x) => x.p.some((q) => q.real === 'E' && q.at === 'D' && q.ps2 === 'D'));
  if (none) return value('none: the line stays on, the bits gate nothing', [none.c], 'a real AT wraps with both gates clear');
  const last = all.find((x) => x.p.some((q) => q.real === 'D' && (q.at === 'E' || q.ps2 === 'E')));
  if (last) return value('last write of either', [last.c], 'a real AT ORs them: a set gate holds the line on');
  const moved = (a, b, k) => a[k] !== b[k];
  const latch = withPanels.find((x) => x.p.some((q, i) => i > 0 && moved(x.p[i - 1], q, 'at') && moved(x.p[i - 1], q, 'ps2')));
  if (latch) return value('one latch behind both', [latch.c], 'a real AT keeps a bit per gate and ORs them');
  const refused = withPanels.find((x) => x.p.some((q) => q.real === 'E' && (q.at === 'E' || q.ps2 === 'E')) &&
    /(XMSA20Disable|Local Disabling: )Error: 94h/.test(x.c.stdout));
  if (refused) return value('OR', [refused.c]);
  return null;
}

// DORVANT E twice, then D, in one session: the line after the disable.
function count(cells) {
  // The boot loader's stand-in driver: a column of its own; a real DOS's
  // driver is read from its rows like an emulator's.
  const stand = cells.find((c) => c.driver && !c.oneMachine);
  if (stand) return value('—', [], '', stand.driver);
  const bySession = {};
  for (const c of cells.filter((x) => x.session && x.program === 'DORVANT')) {
    (bySession[`${c.machine}\u0000${c.session}`] = bySession[`${c.machine}\u0000${c.session}`] || []).push(c);
  }
  for (const runs of Object.values(bySession)) {
    const forms = runs.map((c) => c.args).join(',');
    if (!forms.startsWith('E,E,D')) continue;
    const xmsLines = lines(runs[2].stdout).filter((l) => l.startsWith(PANEL.DorvantLabels[0]));
    if (xmsLines.length === 0) continue;
    return xmsLines[xmsLines.length - 1].endsWith(ENABLED) ? value('yes: E, E, D leaves the line on', runs)
      : value('no: E, E, D switches the line off', runs, 'a real driver keeps the line on until its count is 0');
  }
  return null;
}

function hma(cells) {
  for (const c of cells.filter((x) => x.program === 'DORVANT' && x.stdout)) {
    if (lines(c.stdout).includes(REPORT.kNoDriverText)) return value('no XMS driver', [c]);
    const h = after(c.stdout, REPORT.kHmaLabel);
    if (h) return value(h.toLowerCase(), [c], '', c.driver || '');
  }
  return null;
}

function int15(cells) {
  const scans = cells.filter((c) => c.program === 'A20SCAN' && c.stdout && after(c.stdout, SCAN.kBiosStatusLabel) !== null);
  if (scans.length === 0) return null;
  const c = scans[0];
  const texts = [...new Set(scans.map((s) => word(after(s.stdout, SCAN.kBiosStatusLabel))))];
  const gatesText = after(c.stdout, SCAN.kBiosSupportLabel);
  const wrong = scans.filter((s) => {
    const status = word(after(s.stdout, SCAN.kBiosStatusLabel));
    return (status === 'on' || status === 'off') && status !== word(after(s.stdout, SCAN.kRealLabel));
  });
  const text = `2402h: ${texts.join(' / ')}; 2403h: ${gatesText}`;
  return value(text, wrong.length ? wrong : [c],
    wrong.length ? '2402h answers another state than the memory wrap shows' : '');
}

// What the rows' end states show beyond the programs' output (raw facts:
// the simulated PC has no keyboard buffer and no IRQ1, so the judge does
// not compare them). Keys left in the BIOS keyboard buffer: a row that
// leaves more than the row before it in its session (a row of no named
// session: any) names its program. Whether the 8042 takes command 60h:
// KBDPROBE after a DOSBox session's last row (the byte written reads back
// with 20h, and a D0h answer raises no IRQ1 while the byte masks it), and
// on the boot peers the command byte the loader finds after KESTRIN, which
// writes 47h back with 60h.
function quirks(cells) {
  const withEnd = cells.filter((c) => c.end);
  if (withEnd.length === 0) return null;
  const parts = [];
  const few = (list) => list.slice(0, 4);
  const adders = withEnd.filter((c, i) => {
    if (!(c.end.keys > 0)) return false;
    if (!c.session) return true;
    const before = withEnd.slice(0, i).reverse().find((b) => b.machine === c.machine && b.session === c.session);
    return !before || c.end.keys > before.end.keys;
  });
  if (adders.length) {
    const programs = [...new Set(adders.map((c) => c.program))].join(', ');
    parts.push({ text: `keys left in the BIOS buffer (by ${programs})`, from: adders,
      differs: 'a real AT leaves no key in the BIOS buffer' });
  } else {
    parts.push({ text: 'no key left', from: withEnd.slice(0, 1), differs: '' });
  }
  const probed = withEnd.filter((c) => typeof c.end.takes60 === 'boolean');
  const booted = withEnd.filter((c) => c.end.takes60 === undefined && c.end.line !== undefined &&
    c.program === 'KESTRIN' && typeof c.end.kbcCommand === 'number');
  const ignoring = probed.filter((c) => !c.end.takes60).concat(booted.filter((c) => c.end.kbcCommand !== 0x47));
  const taking = probed.filter((c) => c.end.takes60).concat(booted.filter((c) => c.end.kbcCommand === 0x47));
  if (ignoring.length) {
    const irq = ignoring.some((c) => c.end.irq1 > 0) ? ': a D0h answer raises IRQ1 with IRQ1 masked' : '';
    parts.push({ text: `the 8042 ignores command 60h${irq}`, from: ignoring,
      differs: 'a real AT\'s 8042 takes command 60h' });
  } else if (taking.length) {
    parts.push({ text: 'the 8042 takes command 60h', from: taking, differs: '' });
  }
  return value(parts.map((p) => p.text).join('; '), parts.flatMap((p) => few(p.from)),
    parts.map((p) => p.differs).filter(Boolean).join('; '));
}

// machines: the report's columns in order ({id, title}); cells: every row.
function summarize(machines, cells) {
  const groups = [];
  for (const m of machines) {
    const mine = cells.filter((c) => c.machine === m.id);
    // A column of sessions only (each a20= mode in turn) is no one machine,
    // unless its rows say they all ran on one (a FreeDOS configuration,
    // booted once for each session).
    if (!mine.some((c) => !c.session || c.oneMachine)) continue;
    const key = mine[0].emulator || m.id;
    let g = groups.find((x) => x.key === key);
    if (!g) {
      g = { key, title: mine[0].emulator || m.title, columns: [], cells: [] };
      groups.push(g);
    }
    g.columns.push(m.id);
    g.cells.push(...mine);
  }
  return groups.map((g) => {
    const v = {};
    v.start = start(g.cells);
    for (const id of Object.keys(METHOD_LINES)) v[id] = method(g.cells, id);
    v.port92Back = readBack(g.cells, 'TALMORE', 'E', 'D');
    v.kbcBack = readBack(g.cells, 'KESTRIN', 'e', 'd');
    v.gates = gates(g.cells, v.port92Back, v.kbcBack);
    v.count = count(g.cells);
    v.hma = hma(g.cells);
    v.int15 = int15(g.cells);
    v.quirks = quirks(g.cells);
    for (const x of Object.values(v)) {
      if (!x || !x.differs) continue;
      const shown = x.cells || [];
      const differing = shown.filter(rowDiffers);
      if (!x.evidence) {
        Object.defineProperty(x, 'evidence', { value: differing[0] || shown[0] || null, enumerable: false });
      }
      // A line of several machines names the ones whose rows differ.
      const machines = [...new Set((differing.length ? differing : shown).map((c) => c.machine))];
      if (g.columns.length > 1 && machines.length && machines.length < g.columns.length &&
        !machines.every((m) => x.differs.includes(m))) {
        x.differs += ` (on ${machines.join(', ')})`;
      }
    }
    return { key: g.key, title: g.title, columns: g.columns, values: v };
  });
}

module.exports = { BEHAVIOURS, summarize, rowAnchor, panels, rowDiffers };
