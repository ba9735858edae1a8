'use strict';
// The peer matrix: every program with its main argument forms on each
// DOSBox-X machine (and DOSBox 0.74), with what that machine must show.
//
// What each machine does, as measured (kept here as the facts the rows
// assert):
//   DOSBox-X, [dos] xms=true hma=true (DOS loaded high), a20=mask:
//     driver "03.00h (3.0)", "3.1 (03.01h)", HMA Present; A20 on at entry
//     (every source); the driver keeps a local count, and DOS already holds
//     one: the first local disable switches the line off, and the next DOS
//     call (any INT 21h, the program's own output included) switches it on
//     again. Two enables and a disable leave it on. A disable at count 0
//     answers success too.
//   hma=false: HMA Absent, A20 off at entry; local count: E, E, D leaves it
//     on, E, D switches it off, D at count 0 answers 82h.
//   a20=fast shows the same as mask; off_fake the same as on_fake.
//   a20=on: every source reads on whatever is written; a disable that leaves
//     the line on answers success (a real driver answers 94h), at count 0 82h.
//   a20=off: every source reads off; enables answer success.
//   a20=on_fake: the bits switch (XMS, 8042, port 92h follow the writes) while
//     the memory never wraps: Real reads Enabled throughout.
//   xms=false: "No XMS Driver"; A20 off at start.
//   A20SCAN: DOSBox-X's BIOS answers INT 15h 2400h-2403h (gates "8042, port
//     92h"), and every method switches the line away and back on the default
//     machines (exit 207; 199 without XMS). a20=on and a20=off: no method
//     moves the line (a disable at count 0 answers 82h, an enable success),
//     exit 192. on_fake: the memory never wraps, so A20SCAN starts from
//     Enabled and no method gets it off, exit 192.
//   DOSBox 0.74 (Debian): HMA Absent, A20 off at start, 05h/06h switch the
//     gate globally and always succeed (no local count).

const X = require('./expect');
const { DOSBOXX_MACHINES } = require('../../../release/dosboxx/machines');

// Every machine here is one the simulated PC can be wired as: its rows are
// raw captures, and the one judge (tests/peer/judge, ctest
// peer_cells_judge) holds each against the simulated PC with `wired` and
// derives the row's sentence from the same commands on `real`: the same
// machine as a real AT (the gates ORed, the memory wrapping, a driver that
// looks at the line after switching it). DOSBox-X's driver answers 82h to a
// disable at count 0, moves the gate only at the enable that takes the
// count from 0, and never looks at the line; with hma=true its DOS is
// loaded high; its 8042 and port 92h are one latch.
const DX_DRIVER = '--xms-entry=C401:0010 --xms-version=0300 --xms-revision=0301 ' +
  '--xms-disable-at-zero=fail --xms-enable-gate=first';
const wiredAs = (base, quirks) => ({
  wired: `${base} ${quirks}`,
  real: `${base} --a20-gates=or`,
});
const DX_LATCH = '--xms-check=none --a20-gates=one-latch';
// A DOSBox-X machine (its title and settings: release/dosboxx/machines.js)
// wired as the simulated PC's base with these quirks.
const dx = (id, base, quirks = DX_LATCH) => {
  const { title, settings } = DOSBOXX_MACHINES[id];
  return { id, title, backend: 'dosboxx', settings, ...wiredAs(base, quirks) };
};
const NOHMA = `${DX_DRIVER} --hma=absent`;
const WIRED_MACHINES = [
  dx('dosboxx', `${DX_DRIVER} --hma=present --dos=high`),
  dx('dosboxx-nohma', NOHMA),
  dx('dosboxx-noxms', '--xms=absent'),
  dx('dosboxx-a20on', NOHMA, '--xms-check=none --a20-gates=locked-on'),
  dx('dosboxx-a20off', NOHMA, '--xms-check=none --a20-gates=locked-off'),
  dx('dosboxx-onfake', NOHMA, `${DX_LATCH} --a20-wrap=never`),
  // DOSBox 0.74: no INT 15h A20 service; a driver without a local count
  // that switches the one gate at every call and always answers success.
  { id: 'dosbox074', title: 'DOSBox 0.74-3 (Debian), XMS', backend: 'dosbox074', settings: {}, scan: false,
    ...wiredAs('--xms-entry=C83F:0010 --xms-version=0300 --xms-revision=0301 --hma=absent --bios-a20=absent',
      '--xms-count=none --xms-check=none --a20-gates=one-latch') },
];

// DOSBox 0.74 without its XMS driver: sessions of its own (DOSBOX_SESSIONS).
const DOSBOX_NOXMS = { id: 'dosbox074-noxms', title: 'DOSBox 0.74-3 (Debian), xms=false', backend: 'dosbox074',
  settings: {}, xms: false, ...wiredAs('--xms=absent --bios-a20=absent', '--a20-gates=one-latch') };

// The commands every machine runs: one session of the rows that switch
// nothing, one session for each row that does, A20SCAN and what the others
// show after it, and three cross-checks of several programs on one machine.
function commandSessions(m) {
  const row = (program, args) => ({ program, args });
  const s = [];
  s.push({ id: 'report', name: '', rows: [row('TALMORE', ''), row('KESTRIN', ''), row('DORVANT', ''),
    row('DORVANT', '/?'), row('BELMIRO', '/I')] });
  const alone = [
    ['talmore-e', 'TALMORE', 'E'], ['talmore-d', 'TALMORE', 'D'], ['kestrin-e', 'KESTRIN', 'e'],
    ['kestrin-d', 'KESTRIN', 'd'], ['dorvant-e', 'DORVANT', 'E'], ['dorvant-d', 'DORVANT', 'D'],
    ['dorvant-e-at-ps2', 'DORVANT', 'E /AT /PS2'], ['belmiro', 'BELMIRO', ''],
    ['belmiro-at-ps2', 'BELMIRO', '/AT /PS2'], ['varnosk', 'VARNOSK', ''], ['varnosk-r', 'VARNOSK', '/R'],
    ['varnosk-i', 'VARNOSK', '/I'],
  ];
  for (const [id, program, args] of alone) s.push({ id, name: '', rows: [row(program, args)] });
  if (m.scan !== false) {
    s.push({ id: 'a20scan', name: 'A20SCAN, then TALMORE, DORVANT /AT /PS2 and A20SCAN /I', rows: [
      row('A20SCAN', ''), row('TALMORE', ''), row('DORVANT', '/AT /PS2'), row('A20SCAN', '/I')] });
  }
  s.push({ id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [row('TALMORE', 'E'), row('DORVANT', '/PS2')] });
  s.push({ id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [row('KESTRIN', 'd'), row('TALMORE', '')] });
  s.push({ id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [row('DORVANT', 'E'), row('DORVANT', 'E'), row('DORVANT', 'D')] });
  return s;
}

// Measured facts beyond the matrix rows: sessions of their own, in the
// same form, on the machines they concern.
const FACTS = [
  // DOS's enable plus two: three disables to reach 0; the third switches
  // the line off and the next DOS call switches it on again.
  { machine: 'dosboxx', id: 'fact-dos-count', name: 'DOS in HMA holds a local enable', rows: [
    ['DORVANT', 'E'], ['DORVANT', 'E'], ['DORVANT', 'D'], ['DORVANT', 'D'], ['DORVANT', 'D']] },
  // The driver's count is still above 0 after TALMORE D: its enable does not
  // touch the gate, and the line stays off until KESTRIN e.
  { machine: 'dosboxx', id: 'fact-port-off-stays', name: 'A disable through port 92h is not undone by DOS', rows: [
    ['TALMORE', 'D'], ['DORVANT', '/AT /PS2'], ['DORVANT', 'E'], ['KESTRIN', 'e'], ['DORVANT', '/AT /PS2']] },
  { machine: 'dosboxx-nohma', id: 'fact-count', name: 'Local enable count', rows: [
    ['DORVANT', 'E'], ['DORVANT', 'E'], ['DORVANT', 'D'], ['DORVANT', 'D'], ['DORVANT', 'D']] },
];

// Each a20= mode in turn, the same sequence on each: fast as mask, off_fake
// as on_fake.
for (const [mode, quirks] of [
  ['fast', DX_LATCH], ['mask', DX_LATCH], ['on_fake', `${DX_LATCH} --a20-wrap=never`],
  ['off_fake', `${DX_LATCH} --a20-wrap=never`],
]) {
  FACTS.push({ machine: 'dosboxx-modes', id: `fact-a20-${mode.replace('_', '')}`, name: `a20=${mode}`,
    settings: { 'dos.hma': 'false', 'dosbox.a20': mode }, ...wiredAs(NOHMA, quirks),
    rows: [['DORVANT', '/AT /PS2'], ['TALMORE', 'E'], ['DORVANT', '/AT /PS2'], ['TALMORE', 'D'], ['DORVANT', '/AT /PS2']] });
}

// DOSBox 0.74, each program's words as typed, in one session each, with and
// without the driver: the state carries over from row to row. A row's third
// field is the command line where it is not PROGRAM ARGS (a tab).
const TALMORE_WORDS = [['TALMORE', ''], ['TALMORE', 'E'], ['TALMORE', ''], ['TALMORE', 'enable'], ['TALMORE', 'x D'],
  ['TALMORE', 'D'], ['TALMORE', ''], ['TALMORE', '/E'], ['TALMORE', 'e x', 'TALMORE.EXE\te x'], ['TALMORE', 'Disable'],
  ['TALMORE', 'd']];
const KESTRIN_WORDS = [['KESTRIN', ''], ['KESTRIN', 'e'], ['TALMORE', ''], ['KESTRIN', ''], ['KESTRIN', 'enable'],
  ['KESTRIN', 'dis'], ['KESTRIN', 'E'], ['KESTRIN', 'x d'], ['KESTRIN', 'd'], ['TALMORE', ''], ['KESTRIN', 'D e'],
  ['KESTRIN', '/E'], ['TALMORE', 'E'], ['KESTRIN', ''], ['KESTRIN', 'D', 'KESTRIN.EXE\tD'], ['TALMORE', '']];
const DOSBOX_SESSIONS = [
  ['dosbox074', 'dos-talmore', 'TALMORE, its words in turn', TALMORE_WORDS],
  ['dosbox074-noxms', 'dos-talmore', 'TALMORE, its words in turn', TALMORE_WORDS],
  ['dosbox074', 'dos-kestrin', 'KESTRIN, its words in turn, with TALMORE', KESTRIN_WORDS],
  ['dosbox074-noxms', 'dos-kestrin', 'KESTRIN, its words in turn, with TALMORE', KESTRIN_WORDS],
  ['dosbox074', 'dos-dorvant', 'DORVANT, its words in turn', [['DORVANT', ''], ['DORVANT', 'E'],
    ['DORVANT', '/AT /PS2'], ['DORVANT', 'D /AT /PS2'], ['DORVANT', 'enable'], ['DORVANT', 'e /at'],
    ['DORVANT', 'Disable'], ['DORVANT', '/PS2 E'], ['DORVANT', 'x /?'], ['DORVANT', '/?']]],
  ['dosbox074-noxms', 'dos-dorvant', 'DORVANT, its words in turn', [['DORVANT', ''], ['DORVANT', 'E /AT /PS2'],
    ['TALMORE', 'E'], ['DORVANT', 'D /PS2']]],
  ['dosbox074', 'dos-belmiro', 'BELMIRO, its words in turn', [['BELMIRO', ''], ['BELMIRO', '/I'],
    ['BELMIRO', '/AT /PS2'], ['TALMORE', 'E'], ['BELMIRO', '/ps2'], ['BELMIRO', '/i /at'], ['BELMIRO', '/?']]],
  ['dosbox074-noxms', 'dos-belmiro', 'BELMIRO, its words in turn', [['BELMIRO', ''], ['BELMIRO', '/I'],
    ['BELMIRO', '/AT /PS2'], ['TALMORE', 'E'], ['BELMIRO', '/ps2 /at']]],
  ['dosbox074', 'dos-varnosk', 'VARNOSK, its words in turn', [['VARNOSK', ''], ['VARNOSK', '/R'], ['VARNOSK', '/I'],
    ['VARNOSK', '/?']]],
  ['dosbox074-noxms', 'dos-varnosk', 'VARNOSK, its words in turn', [['VARNOSK', ''], ['VARNOSK', '/R /I']]],
  ['dosbox074', 'dos-a20scan', 'A20SCAN from off and from on', [['A20SCAN', ''], ['TALMORE', ''],
    ['DORVANT', '/AT /PS2'], ['DORVANT', 'E'], ['A20SCAN', ''], ['TALMORE', ''], ['DORVANT', '/AT /PS2'],
    ['A20SCAN', '/I']]],
  ['dosbox074-noxms', 'dos-a20scan', 'A20SCAN from off and from on', [['A20SCAN', ''], ['TALMORE', ''],
    ['TALMORE', 'E'], ['A20SCAN', ''], ['TALMORE', ''], ['A20SCAN', '/?']]],
];
for (const [machine, id, name, rows] of DOSBOX_SESSIONS) FACTS.push({ machine, id, name, rows });

// The web site's first page: the commands it suggests, in its order, on the
// machine each of its emulators starts as.
const SITE = require('../../../site/suggested.js');
for (const backend of Object.values(SITE.BACKENDS)) {
  FACTS.push({ machine: backend.peerMachine, id: SITE.SESSION.id, name: SITE.SESSION.name, rows: SITE.sequenceRows() });
}

const EXTRA_MACHINES = [
  { id: 'dosboxx-modes', title: 'DOSBox-X, XMS, hma=false, each a20= mode (sessions named by mode)', backend: 'dosboxx', settings: {} },
];

// Processors older than the 386. TALMORE, KESTRIN and A20SCAN are 8086
// code, judged against the simulated PC with the same processor (--cpu):
// on the 286 the same lines as on a 386 for the machine's A20 state (on at
// entry, DOS loaded high); on DOSBox-X's 8086 A20SCAN says there is no A20
// line. The other three stop at their start-up's processor check, which the
// programs on the host do not run: those rows carry what they must show,
// checked by check.js. DOSBox-X stops the machine at the first 386
// instruction on these processors, so a 386 build cannot pass.
const OLD_CPU_MACHINES = [
  { id: 'dosboxx-286', title: 'DOSBox-X, cputype=286, XMS, DOS in HMA', backend: 'dosboxx',
    settings: { 'cpu.cputype': '286' },
    ...wiredAs(`--cpu=286 ${DX_DRIVER} --hma=present --dos=high`, DX_LATCH) },
  // DOSBox-X offers no XMS driver on its 8086.
  { id: 'dosboxx-8086', title: 'DOSBox-X, cputype=8086', backend: 'dosboxx',
    settings: { 'cpu.cputype': '8086' }, ...wiredAs('--cpu=8086 --xms=absent', DX_LATCH) },
];

// TALMORE, KESTRIN and A20SCAN, 8086 code, are judged as on any machine;
// the 386 programs' one line is what a row here must show.
function oldCpuSessions() {
  const row = (program, args) => ({ program, args });
  const stops = (program, args) => ({ program, args, expect: X.needs386(), differs: '' });
  const s = [{ id: 'report', name: '', rows: [
    row('TALMORE', ''), row('KESTRIN', ''), stops('DORVANT', ''), stops('BELMIRO', '/I'), stops('VARNOSK', '/?'),
    row('A20SCAN', '/I'),
  ] }];
  for (const [id, program, args] of [['talmore-e', 'TALMORE', 'E'], ['talmore-d', 'TALMORE', 'D'],
    ['kestrin-e', 'KESTRIN', 'e'], ['kestrin-d', 'KESTRIN', 'd']]) {
    s.push({ id, name: '', rows: [row(program, args)] });
  }
  return s;
}

function allSessions() {
  const out = [];
  for (const m of WIRED_MACHINES) {
    for (const s of commandSessions(m)) out.push({ machine: m, session: s });
  }
  for (const m of OLD_CPU_MACHINES) {
    for (const s of oldCpuSessions()) out.push({ machine: m, session: s });
  }
  for (const f of FACTS) {
    const m = WIRED_MACHINES.concat(EXTRA_MACHINES, [DOSBOX_NOXMS]).find((x) => x.id === f.machine);
    out.push({ machine: m, session: { id: f.id, name: f.name, settings: f.settings, wired: f.wired, real: f.real,
      rows: f.rows.map(([program, args, line]) => ({ program, args, line })) } });
  }
  return out;
}

module.exports = { WIRED_MACHINES, EXTRA_MACHINES, OLD_CPU_MACHINES, allSessions };
