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

const AT_DIFFERS = {
  lockedOn: 'The gate is locked on (a20=on): the write is taken but the bit and the line stay on; a real AT switches them.',
  lockedOff: 'The gate is locked off (a20=off): the write is taken but the bit and the line stay off; a real AT switches them.',
  lockedOnXms: 'The gate is locked on (a20=on): the local disable answers success (a real XMS driver answers 94h, A20 still enabled) and every source still reads on.',
  lockedOffXms: 'The gate is locked off (a20=off): the local enable answers success (a real XMS driver answers 82h when the line does not follow) and every source still reads off.',
  fake: 'a20=on_fake: the XMS, 8042 and port 92h bits switch but the memory never wraps, so the Real line reads Enabled while the bits read off; on a real AT the memory follows the gate.',
  scanLockedOn: 'The gate is locked on (a20=on): every method\'s write is taken but the line stays on, and the driver\'s disable at count 0 answers 82h; on a real PC each method switches the line off and back (exit code 207).',
  scanLockedOff: 'The gate is locked off (a20=off): every method\'s write is taken and the driver\'s enable answers success, but the line stays off; on a real PC each method switches it on and back (exit code 207).',
  scanFake: 'a20=on_fake: the XMS, 8042 and port 92h bits switch but the memory never wraps, so the Real line reads Enabled on entry while the bits read off, and no method can switch it off; on a real PC the memory follows the gate.',
  noCount: 'DOSBox 0.74 keeps no local enable count: after two local enables one local disable switches the line off; a real XMS driver keeps it on until the count is back at 0.',
};

// The rows every machine runs, with its expectations from `m` (the
// machine's table below). Sessions with a name are cross-checks: their rows
// run in that order in one session, the state carrying over.
function sessionsFor(m) {
  const d = m.driver;
  const row = (program, args, expect, differs = '') => ({ program, args, expect, differs });
  const s = [];
  // Rows that switch nothing share one session.
  s.push({ id: 'report', name: '', rows: [
    row('TALMORE', '', X.talmore('', m.on)),
    row('KESTRIN', '', X.kestrin('', m.on)),
    row('DORVANT', '', X.dorvant('', d, m.entry2)),
    row('DORVANT', '/?', X.dorvant('/?', d, '')),
    row('BELMIRO', '/I', X.belmiro('/I', d, m.entry2)),
  ] });
  const one = (id, r) => s.push({ id, name: '', rows: [r] });
  one('talmore-e', row('TALMORE', 'E', X.talmore('E', m.on, m.port92E), m.portDiffers.E || ''));
  one('talmore-d', row('TALMORE', 'D', X.talmore('D', m.on, m.port92D), m.portDiffers.D || ''));
  one('kestrin-e', row('KESTRIN', 'e', X.kestrin('e', m.on, m.kbcE, m.kbcE), m.portDiffers.E || ''));
  one('kestrin-d', row('KESTRIN', 'd', X.kestrin('d', m.on, m.kbcD, m.kbcD), m.portDiffers.D || ''));
  for (const r of m.dorvant) one(r.id, row('DORVANT', r.args, X.dorvant(r.args, d, r.entry, r), r.differs || ''));
  for (const r of m.belmiro) one(r.id, row('BELMIRO', r.args, X.belmiro(r.args, d, r.entry, r.tests), r.differs || ''));
  for (const r of m.varnosk) one(r.id, row('VARNOSK', r.args, X.varnosk(r.args, d, r.warnings, r), r.differs || ''));
  if (m.scan) {
    // A20SCAN, then what the others show: the machine as on entry.
    const c = m.scan;
    s.push({ id: 'a20scan', name: 'A20SCAN, then TALMORE, DORVANT /AT /PS2 and A20SCAN /I', rows: [
      row('A20SCAN', '', X.a20scan('', d, c.entry, c.gates, c.methods), c.differs || ''),
      row('TALMORE', '', X.talmore('', c.port92)),
      row('DORVANT', '/AT /PS2', X.dorvant('/AT /PS2', d, c.panel), c.fake ? AT_DIFFERS.fake : ''),
      row('A20SCAN', '/I', X.a20scan('/I', d, c.entry, c.gates), c.fake ? c.differs : ''),
    ] });
  }
  for (const c of m.cross) s.push({ id: c.id, name: c.name, rows: c.rows.map((r) => row(...r)) });
  return s;
}

const dx = (hma) => X.dosboxDriver(hma);

// DOSBox-X's BIOS answers INT 15h 2400h-2403h and names both gates.
const SCAN_GATES = '8042, port 92h';
const scanAll = (on) => [X.scanWorks(on), X.scanWorks(on), X.scanWorks(on), X.scanWorks(on)];

// One entry per machine: what it shows, source by source.
// Machines the simulated PC can be wired as: their rows are raw captures,
// and the one judge (tests/peer/judge, ctest peer_cells_judge) holds each
// against the simulated PC with `wired` (DOSBox-X's driver: 82h for a
// disable at count 0, the gate moved only by the enable that takes the count
// from 0; DOS loaded high with hma=true; the 8042 and port 92h one latch) and
// derives the row's sentence from the same commands on `real`, a real AT.
const DX_DRIVER = '--xms-entry=C401:0010 --xms-version=0300 --xms-revision=0301 ' +
  '--xms-disable-at-zero=fail --xms-enable-gate=first';
const wiredAs = (description) => ({
  wired: `${description} --a20-gates=one-latch`,
  real: `${description} --a20-gates=or`,
});
const WIRED_MACHINES = [
  { id: 'dosboxx', title: 'DOSBox-X (emulators 8.4.2), XMS, DOS in HMA, a20=mask', backend: 'dosboxx',
    settings: {}, driver: true, ...wiredAs(`${DX_DRIVER} --hma=present --dos=high`) },
  { id: 'dosboxx-nohma', title: 'DOSBox-X, XMS, hma=false', backend: 'dosboxx',
    settings: { 'dos.hma': 'false' }, driver: true, ...wiredAs(`${DX_DRIVER} --hma=absent`) },
  { id: 'dosboxx-noxms', title: 'DOSBox-X, xms=false', backend: 'dosboxx',
    settings: { 'dos.xms': 'false' }, driver: false, ...wiredAs('--xms=absent') },
];

// The commands every wired machine runs: the same sessions as the machines
// below, without expectations.
function commandSessions() {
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
  s.push({ id: 'a20scan', name: 'A20SCAN, then TALMORE, DORVANT /AT /PS2 and A20SCAN /I', rows: [
    row('A20SCAN', ''), row('TALMORE', ''), row('DORVANT', '/AT /PS2'), row('A20SCAN', '/I')] });
  s.push({ id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [row('TALMORE', 'E'), row('DORVANT', '/PS2')] });
  s.push({ id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [row('KESTRIN', 'd'), row('TALMORE', '')] });
  s.push({ id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [row('DORVANT', 'E'), row('DORVANT', 'E'), row('DORVANT', 'D')] });
  return s;
}

// Machines the simulated PC has no wiring for (a gate locked on or off, a
// memory that never wraps while the bits switch, a driver without a local
// count): what each row must show, source by source.
const MACHINES = [
  {
    id: 'dosboxx-a20on',
    title: 'DOSBox-X, XMS, hma=false, a20=on',
    backend: 'dosboxx',
    settings: { 'dos.hma': 'false', 'dosbox.a20': 'on' },
    driver: dx(false),
    on: true, entry2: 'EE', port92E: true, port92D: true, kbcE: true, kbcD: true,
    portDiffers: { D: AT_DIFFERS.lockedOn },
    scan: { entry: 'EEEEE', gates: SCAN_GATES, port92: true, panel: 'EEEE', differs: AT_DIFFERS.scanLockedOn,
      methods: ['no effect (off: none of 1000)', 'no effect (off: none of 1000)', 'no effect (off: none of 1000)',
        'no effect (off: error 82h)'] },
    dorvant: [
      { id: 'dorvant-e', args: 'E', entry: 'EE', now: 'EE', later: 'EE' },
      { id: 'dorvant-d', args: 'D', entry: 'EE', error: '82' },
      { id: 'dorvant-e-at-ps2', args: 'E /AT /PS2', entry: 'EEEE', now: 'EEEE', later: 'EEEE' },
    ],
    belmiro: [
      { id: 'belmiro', args: '', entry: 'EE', tests: [{ fn: 'D', error: '82' }, { fn: 'E', now: 'EE', later: 'EE' }] },
      { id: 'belmiro-at-ps2', args: '/AT /PS2', entry: 'EEEE',
        tests: [{ fn: 'D', error: '82' }, { fn: 'E', now: 'EEEE', later: 'EEEE' }] },
    ],
    varnosk: [
      { id: 'varnosk', args: '', warnings: ['xmsOnEnterOn', 'realOnEnterOn', 'xmsAfterDisable', 'realAfterDisable'],
        differs: AT_DIFFERS.lockedOnXms },
      { id: 'varnosk-r', args: '/R', warnings: [], error: { fn: 'D', code: '82' } },
      { id: 'varnosk-i', args: '/I', warnings: ['xmsOnEnterOn', 'realOnEnterOn', 'xmsAfterDisable', 'realAfterDisable'],
        differs: AT_DIFFERS.lockedOnXms },
    ],
    cross: [
      { id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [
        ['TALMORE', 'E', X.talmore('E', true, true)],
        ['DORVANT', '/PS2', X.dorvant('/PS2', dx(false), 'EEE')]] },
      { id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [
        ['KESTRIN', 'd', X.kestrin('d', true, true, true), AT_DIFFERS.lockedOn],
        ['TALMORE', '', X.talmore('', true), AT_DIFFERS.lockedOn]] },
      { id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'EE', { now: 'EE', later: 'EE' })],
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'EE', { now: 'EE', later: 'EE' })],
        ['DORVANT', 'D', X.dorvant('D', dx(false), 'EE', { now: 'EE', later: 'EE' })]] },
    ],
  },
  {
    id: 'dosboxx-a20off',
    title: 'DOSBox-X, XMS, hma=false, a20=off',
    backend: 'dosboxx',
    settings: { 'dos.hma': 'false', 'dosbox.a20': 'off' },
    driver: dx(false),
    on: false, entry2: 'DD', port92E: false, port92D: false, kbcE: false, kbcD: false,
    portDiffers: { E: AT_DIFFERS.lockedOff },
    scan: { entry: 'DDDDD', gates: SCAN_GATES, port92: false, panel: 'DDDD', differs: AT_DIFFERS.scanLockedOff,
      methods: ['no effect (on: none of 1000)', 'no effect (on: none of 1000)', 'no effect (on: none of 1000)',
        'no effect (on: none of 1000)'] },
    dorvant: [
      { id: 'dorvant-e', args: 'E', entry: 'DD', now: 'DD', later: 'DD', differs: AT_DIFFERS.lockedOffXms },
      { id: 'dorvant-d', args: 'D', entry: 'DD', error: '82' },
      { id: 'dorvant-e-at-ps2', args: 'E /AT /PS2', entry: 'DDDD', now: 'DDDD', later: 'DDDD',
        differs: AT_DIFFERS.lockedOffXms },
    ],
    belmiro: [
      { id: 'belmiro', args: '', entry: 'DD', tests: [{ fn: 'E', now: 'DD', later: 'DD' }, { fn: 'D', now: 'DD', later: 'DD' }],
        differs: AT_DIFFERS.lockedOffXms },
      { id: 'belmiro-at-ps2', args: '/AT /PS2', entry: 'DDDD',
        tests: [{ fn: 'E', now: 'DDDD', later: 'DDDD' }, { fn: 'D', now: 'DDDD', later: 'DDDD' }],
        differs: AT_DIFFERS.lockedOffXms },
    ],
    varnosk: [
      { id: 'varnosk', args: '', warnings: ['xmsAfterEnable', 'realAfterEnable'], differs: AT_DIFFERS.lockedOffXms },
      { id: 'varnosk-r', args: '/R', warnings: ['xmsOnEnterOff', 'realOnEnterOff'], error: { fn: 'D', code: '82' } },
      { id: 'varnosk-i', args: '/I', warnings: ['xmsAfterEnable', 'realAfterEnable'], differs: AT_DIFFERS.lockedOffXms },
    ],
    cross: [
      { id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [
        ['TALMORE', 'E', X.talmore('E', false, false), AT_DIFFERS.lockedOff],
        ['DORVANT', '/PS2', X.dorvant('/PS2', dx(false), 'DDD'), AT_DIFFERS.lockedOff]] },
      { id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [
        ['KESTRIN', 'd', X.kestrin('d', false, false, false)],
        ['TALMORE', '', X.talmore('', false)]] },
      { id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'DD', { now: 'DD', later: 'DD' }), AT_DIFFERS.lockedOffXms],
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'DD', { now: 'DD', later: 'DD' }), AT_DIFFERS.lockedOffXms],
        ['DORVANT', 'D', X.dorvant('D', dx(false), 'DD', { now: 'DD', later: 'DD' })]] },
    ],
  },
  {
    id: 'dosboxx-onfake',
    title: 'DOSBox-X, XMS, hma=false, a20=on_fake',
    backend: 'dosboxx',
    settings: { 'dos.hma': 'false', 'dosbox.a20': 'on_fake' },
    driver: dx(false),
    on: false, entry2: 'DE', port92E: true, port92D: false, kbcE: true, kbcD: false, portDiffers: {},
    // The memory never wraps: A20SCAN takes the line as on, and nothing
    // switches it off; its driver disable cancels the enable it made first.
    scan: { entry: 'DEDDD', gates: SCAN_GATES, port92: false, panel: 'DEDD', fake: true, differs: AT_DIFFERS.scanFake,
      methods: ['no effect (off: none of 1000)', 'no effect (off: none of 1000)', 'no effect (off: none of 1000)',
        'no effect (off: none of 1000)'] },
    dorvant: [
      { id: 'dorvant-e', args: 'E', entry: 'DE', now: 'EE', later: 'EE', differs: AT_DIFFERS.fake },
      { id: 'dorvant-d', args: 'D', entry: 'DE', error: '82', differs: AT_DIFFERS.fake },
      { id: 'dorvant-e-at-ps2', args: 'E /AT /PS2', entry: 'DEDD', now: 'EEEE', later: 'EEEE', differs: AT_DIFFERS.fake },
    ],
    belmiro: [
      { id: 'belmiro', args: '', entry: 'DE', tests: [{ fn: 'E', now: 'EE', later: 'EE' }, { fn: 'D', now: 'DE', later: 'DE' }],
        differs: AT_DIFFERS.fake },
      { id: 'belmiro-at-ps2', args: '/AT /PS2', entry: 'DEDD',
        tests: [{ fn: 'E', now: 'EEEE', later: 'EEEE' }, { fn: 'D', now: 'DEDD', later: 'DEDD' }], differs: AT_DIFFERS.fake },
    ],
    varnosk: [
      { id: 'varnosk', args: '', warnings: ['realOnEnterOn', 'realAfterDisable'], differs: AT_DIFFERS.fake },
      { id: 'varnosk-r', args: '/R', warnings: ['xmsOnEnterOff'], error: { fn: 'D', code: '82' }, differs: AT_DIFFERS.fake },
      { id: 'varnosk-i', args: '/I', warnings: ['realOnEnterOn', 'realAfterDisable'], differs: AT_DIFFERS.fake },
    ],
    cross: [
      { id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [
        ['TALMORE', 'E', X.talmore('E', false, true)],
        ['DORVANT', '/PS2', X.dorvant('/PS2', dx(false), 'EEE')]] },
      { id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [
        ['KESTRIN', 'd', X.kestrin('d', false, false, false)],
        ['TALMORE', '', X.talmore('', false)]] },
      { id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'DE', { now: 'EE', later: 'EE' }), AT_DIFFERS.fake],
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'EE', { now: 'EE', later: 'EE' })],
        ['DORVANT', 'D', X.dorvant('D', dx(false), 'EE', { now: 'EE', later: 'EE' })]] },
    ],
  },
  {
    id: 'dosbox074',
    title: 'DOSBox 0.74-3 (Debian), XMS',
    backend: 'dosbox074',
    settings: {},
    driver: dx(false),
    on: false, entry2: 'DD', port92E: true, port92D: false, kbcE: true, kbcD: false, portDiffers: {},
    dorvant: [
      { id: 'dorvant-e', args: 'E', entry: 'DD', now: 'EE', later: 'EE' },
      // No count: a disable at count 0 succeeds.
      { id: 'dorvant-d', args: 'D', entry: 'DD', now: 'DD', later: 'DD' },
      { id: 'dorvant-e-at-ps2', args: 'E /AT /PS2', entry: 'DDDD', now: 'EEEE', later: 'EEEE' },
    ],
    belmiro: [
      { id: 'belmiro', args: '', entry: 'DD', tests: [{ fn: 'E', now: 'EE', later: 'EE' }, { fn: 'D', now: 'DD', later: 'DD' }] },
      { id: 'belmiro-at-ps2', args: '/AT /PS2', entry: 'DDDD',
        tests: [{ fn: 'E', now: 'EEEE', later: 'EEEE' }, { fn: 'D', now: 'DDDD', later: 'DDDD' }] },
    ],
    varnosk: [
      { id: 'varnosk', args: '', warnings: [] },
      { id: 'varnosk-r', args: '/R', warnings: ['xmsOnEnterOff', 'realOnEnterOff'] },
      { id: 'varnosk-i', args: '/I', warnings: [] },
    ],
    cross: [
      { id: 'x-talmore-dorvant', name: 'TALMORE E, then DORVANT /PS2', rows: [
        ['TALMORE', 'E', X.talmore('E', false, true)],
        ['DORVANT', '/PS2', X.dorvant('/PS2', dx(false), 'EEE')]] },
      { id: 'x-kestrin-talmore', name: 'KESTRIN d, then TALMORE', rows: [
        ['KESTRIN', 'd', X.kestrin('d', false, false, false)],
        ['TALMORE', '', X.talmore('', false)]] },
      { id: 'x-dorvant-count', name: 'DORVANT E twice, then D', rows: [
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'DD', { now: 'EE', later: 'EE' })],
        ['DORVANT', 'E', X.dorvant('E', dx(false), 'EE', { now: 'EE', later: 'EE' })],
        ['DORVANT', 'D', X.dorvant('D', dx(false), 'EE', { now: 'DD', later: 'DD' }), AT_DIFFERS.noCount]] },
    ],
  },
];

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

// a20=fast shows what mask shows, off_fake what on_fake shows: the same
// sequence, asserted on each.
function modeSequence(driver, s) {
  // s: states after each step, for "DORVANT /AT /PS2" panels
  return [
    ['DORVANT', '/AT /PS2', X.dorvant('/AT /PS2', driver, s[0])],
    ['TALMORE', 'E', X.talmore('E', s[0][3] === 'E', true)],
    ['DORVANT', '/AT /PS2', X.dorvant('/AT /PS2', driver, s[1])],
    ['TALMORE', 'D', X.talmore('D', true, false)],
    ['DORVANT', '/AT /PS2', X.dorvant('/AT /PS2', driver, s[2])],
  ];
}
for (const [mode, states, differs] of [
  ['fast', ['DDDD', 'EEEE', 'DDDD'], ''],
  ['mask', ['DDDD', 'EEEE', 'DDDD'], ''],
  ['on_fake', ['DEDD', 'EEEE', 'DEDD'], AT_DIFFERS.fake],
  ['off_fake', ['DEDD', 'EEEE', 'DEDD'], AT_DIFFERS.fake.replace('a20=on_fake', 'a20=off_fake (shown the same as on_fake)')],
]) {
  const rows = modeSequence(dx(false), states);
  if (differs) rows[0].push(differs);
  FACTS.push({ machine: 'dosboxx-modes', id: `fact-a20-${mode.replace('_', '')}`, name: `a20=${mode}`,
    settings: { 'dos.hma': 'false', 'dosbox.a20': mode }, rows });
}

const EXTRA_MACHINES = [
  { id: 'dosboxx-modes', title: 'DOSBox-X, XMS, hma=false, each a20= mode (sessions named by mode)', backend: 'dosboxx', settings: {} },
];

// Processors older than the 386. TALMORE and KESTRIN are 8086 code: the
// same lines as on the 386 machine for the machine's A20 state (on at entry
// on the 286, DOS loaded high; off on DOSBox-X's 8086). The other four stop
// at their start-up's processor check. DOSBox-X stops the machine at the
// first 386 instruction on these processors, so a 386 build cannot pass.
const OLD_CPU_MACHINES = [
  { id: 'dosboxx-286', title: 'DOSBox-X, cputype=286, XMS, DOS in HMA', backend: 'dosboxx',
    settings: { 'cpu.cputype': '286' }, on: true },
  { id: 'dosboxx-8086', title: 'DOSBox-X, cputype=8086', backend: 'dosboxx',
    settings: { 'cpu.cputype': '8086' }, on: false },
];

function oldCpuSessions(m) {
  const row = (program, args, expect) => ({ program, args, expect, differs: '' });
  const s = [{ id: 'report', name: '', rows: [
    row('TALMORE', '', X.talmore('', m.on)),
    row('KESTRIN', '', X.kestrin('', m.on)),
    row('DORVANT', '', X.needs386()),
    row('BELMIRO', '/I', X.needs386()),
    row('VARNOSK', '/?', X.needs386()),
    row('A20SCAN', '/I', X.needs386()),
  ] }];
  const one = (id, r) => s.push({ id, name: '', rows: [r] });
  one('talmore-e', row('TALMORE', 'E', X.talmore('E', m.on, true)));
  one('talmore-d', row('TALMORE', 'D', X.talmore('D', m.on, false)));
  one('kestrin-e', row('KESTRIN', 'e', X.kestrin('e', m.on, true, true)));
  one('kestrin-d', row('KESTRIN', 'd', X.kestrin('d', m.on, false, false)));
  return s;
}

function allSessions() {
  const out = [];
  for (const m of WIRED_MACHINES) {
    for (const s of commandSessions()) out.push({ machine: m, session: s });
  }
  for (const m of MACHINES) {
    for (const s of sessionsFor(m)) out.push({ machine: m, session: s });
  }
  for (const m of OLD_CPU_MACHINES) {
    for (const s of oldCpuSessions(m)) out.push({ machine: m, session: s });
  }
  for (const f of FACTS) {
    const m = WIRED_MACHINES.concat(MACHINES, EXTRA_MACHINES).find((x) => x.id === f.machine);
    const row = (program, args, expect, differs = '') => ({ program, args, expect, differs });
    out.push({ machine: m, session: { id: f.id, name: f.name, settings: f.settings, rows: f.rows.map((r) => row(...r)) } });
  }
  return out;
}

module.exports = { WIRED_MACHINES, MACHINES, EXTRA_MACHINES, allSessions, AT_DIFFERS };
