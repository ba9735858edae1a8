'use strict';
// The report from a few hand-made cells: tables, marks, notes, merging.
//
//   node --test tests/peer/report/report_test.js

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { merge, build, collect, checkSnapshot } = require('../../../release/report/report');
const { summarize } = require('../../../release/report/compat');
const { PROGRAMS } = require('../../../release/programs');

const SNAPSHOT = path.join(__dirname, '..', '..', '..', 'release', 'report', 'cells');

const cell = (o) => JSON.stringify({ title: `${o.machine} machine`, args: '', session: '', exitCode: 0,
  crashes: 0, differs: '', ...o });

function peersDir(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'report-test.'));
  for (const [name, lines] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), lines.join('\n') + '\n');
  }
  return dir;
}

test('one table per program, a column per machine, marks and notes', () => {
  const dir = peersDir({
    'cells/b.jsonl': [
      cell({ machine: 'b', program: 'TALMORE', args: 'E', stdout: 'A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: FALSE\r\n',
        differs: 'The gate is locked off.' }),
      cell({ machine: 'b', program: 'VARNOSK', stdout: 'No XMS Driver\r\n', crashes: 1, result: 'pass' }),
    ],
    'cells/a.jsonl': [
      cell({ machine: 'a', program: 'TALMORE', args: 'E', stdout: 'A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n' }),
      cell({ machine: 'a', program: 'TALMORE', args: '', session: 'KESTRIN d, then TALMORE', stdout: 'A20 Enabled: FALSE\r\n',
        result: 'fail' }),
      cell({ machine: 'a', program: 'DORVANT', args: 'E', session: 'twice', stdout: 'run one\r\n' }),
      cell({ machine: 'a', program: 'DORVANT', args: 'E', session: 'twice', stdout: 'run two\r\n' }),
    ],
  });
  try {
    const r = build(dir, ['b/x', 'a/y']);
    assert.deepStrictEqual({ ...r, groups: undefined }, { machines: 2, cells: 6, crashes: 1, failed: 1, groups: undefined });
    const md = fs.readFileSync(path.join(dir, 'REPORT.md'), 'utf8');
    // machines in the sessions' order, not by name
    assert.match(md, /\| arguments \| b \| a \|/);
    // the programs' tables in the order of the shipped list
    const tables = PROGRAMS.filter((p) => ['TALMORE', 'DORVANT', 'VARNOSK'].includes(p));
    assert.match(md, new RegExp(tables.map((p) => `## ${p}`).join('[\\s\\S]*')));
    assert.match(md, /\| <a id="row-talmore-alone-e"><\/a>E \| \*\*⚠ \[1\]\*\*<br>A20 Enabled: FALSE<br>&nbsp;<br>Enable A20<br>&nbsp;<br>A20 Enabled: FALSE \| A20 Enabled: FALSE<br>/);
    assert.match(md, /\n1\. The gate is locked off\.\n/);
    assert.match(md, /\| <a id="row-talmore-kestrin-d-then-talmore-none"><\/a>\(none\) — session: KESTRIN d, then TALMORE \|  \| \*\*FAILED\*\*<br>A20 Enabled: FALSE \|/);
    assert.match(md, /\*\*\(run 1\)\*\*<br>run one<br>—<br>\*\*\(run 2\)\*\*<br>run two/);
    assert.match(md, /\*\*crashes: 1\*\*<br>No XMS Driver/);
    assert.match(md, /\| b \| b machine \| 2 \| 1 \| 0 \|/);
    const html = fs.readFileSync(path.join(dir, 'report.html'), 'utf8');
    // The mark is a link to the row's view, at the machine that differs.
    assert.match(html, /<td class="differs"><b><a class="mark" href="rows\/row-talmore-alone-e\.html#m-b">⚠ \[1\]<\/a><\/b><pre>A20 Enabled: FALSE/);
    assert.match(html, /<td class="fail">/);
    assert.match(html, /^<!DOCTYPE html><html lang="en">/);
    assert.match(html, /<meta name="viewport"/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a row\'s view: each machine\'s output beside the real AT\'s, the commands before it, the lines that differ marked', () => {
  const screen = (...lines) => lines.join('\r\n') + '\r\n';
  const dir = peersDir({
    'cells/m.jsonl': [
      cell({ machine: 'm', program: 'DORVANT', args: 'E', session: 'S', stdout: screen('x') }),
      cell({ machine: 'm', program: 'KESTRIN', session: 'S', stdout: screen('A20 Enabled: FALSE', 'same <line>'),
        realStdout: screen('A20 Enabled: TRUE', 'same <line>', 'only on the AT'), differs: 'KESTRIN reads off.' }),
    ],
    'cells/n.jsonl': [
      cell({ machine: 'n', program: 'KESTRIN', session: 'S', stdout: screen('A20 Enabled: TRUE'), realStdout: screen('A20 Enabled: TRUE') }),
    ],
  });
  try {
    build(dir, [], undefined, { site: 'index.html' });
    const page = fs.readFileSync(path.join(dir, 'rows', 'row-kestrin-s-none.html'), 'utf8');
    const m = page.slice(page.indexOf('<section id="m-m">'), page.indexOf('<section id="m-n">'));
    assert.match(m, /Commands before it on this machine: DORVANT E\./);
    assert.match(m, /<h3>m printed \(differs\)<\/h3><pre><mark>A20 Enabled: FALSE<\/mark>\nsame &lt;line&gt;<\/pre>/);
    assert.match(m, /<h3>a real AT printed<\/h3><pre><mark>A20 Enabled: TRUE<\/mark>\nsame &lt;line&gt;\n<mark>only on the AT<\/mark><\/pre>/);
    assert.match(m, /KESTRIN reads off\./);
    const n = page.slice(page.indexOf('<section id="m-n">'));
    assert.match(n, /none \(a fresh machine\)/);
    assert.doesNotMatch(n, /<mark>/);
    assert.match(page, /<a href="\.\.\/report\.html#row-kestrin-s-none">/);
    assert.match(page, /<a href="\.\.\/index\.html">/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a run that never returned says so, and a column of one machine\'s sessions is a machine', () => {
  const dir = peersDir({
    'cells/f.jsonl': [
      cell({ machine: 'f', program: 'TALMORE', args: 'D', session: 'each in turn', oneMachine: true, stdout: null,
        stderr: null, exitCode: null, hangs: true, emulator: 'QEMU with FreeDOS' }),
      cell({ machine: 'f', program: 'A20SCAN', session: 'each in turn, boot 2', oneMachine: true, exitCode: 199,
        stdout: '  XMS (05h/06h):      no effect (off: error 94h)\r\n', emulator: 'QEMU with FreeDOS',
        note: 'not judged: no model' }),
    ],
    'cells/s.jsonl': [
      cell({ machine: 's', program: 'A20SCAN', session: 'a20=on', stdout: '  XMS (05h/06h):      works\r\n' }),
    ],
  });
  try {
    build(dir, []);
    const md = fs.readFileSync(path.join(dir, 'REPORT.md'), 'utf8');
    assert.match(md, /\(never returns: a time limit ended the machine\)/);
    assert.doesNotMatch(md, /\(never returns[^|]*\[exit code/);
    assert.match(md, /no effect \(off: error 94h\)<br>\[exit code 199\]<br>\[not judged: no model\]/);
    const { machines, cells } = collect(dir);
    const groups = summarize(machines, cells);
    assert.deepStrictEqual(groups.map((g) => g.title), ['QEMU with FreeDOS']);
    assert.strictEqual(groups[0].values.xms.text, 'no effect');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('session files are joined in the sessions\' order, a broken line is named', () => {
  const dir = peersDir({
    'parts/m/zeta.jsonl': [cell({ machine: 'm', program: 'TALMORE', stdout: 'first\r\n' })],
    'parts/m/alpha.jsonl': [cell({ machine: 'm', program: 'TALMORE', args: 'E', stdout: 'second\r\n' })],
  });
  try {
    merge(path.join(dir, 'parts'), path.join(dir, 'cells'), ['m/zeta', 'm/alpha']);
    const lines = fs.readFileSync(path.join(dir, 'cells', 'm.jsonl'), 'utf8').trim().split('\n');
    assert.deepStrictEqual(lines.map((l) => JSON.parse(l).stdout), ['first\r\n', 'second\r\n']);
    fs.appendFileSync(path.join(dir, 'cells', 'm.jsonl'), '{oops\n');
    assert.throws(() => build(dir), /m\.jsonl:3: not a JSON object/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The compatibility table from the committed snapshot of the peer rows.
function groupsOf(cells) {
  const machines = [...new Set(cells.map((c) => c.machine))].map((id) => ({ id, title: id }));
  return summarize(machines, cells);
}

test('the compatibility table tells each emulator\'s gate from its rows', () => {
  const { cells } = collect(null, SNAPSHOT);
  const groups = groupsOf(cells);
  const row = (title) => groups.find((g) => g.title.startsWith(title));
  const text = (g, id) => g.values[id] && g.values[id].text;
  const v86 = row('v86');
  assert.strictEqual(text(v86, 'gates'), 'none: the line stays on, the bits gate nothing');
  for (const id of ['port92', 'kbc', 'bios', 'xms']) {
    assert.strictEqual(text(v86, id), 'no effect');
    assert.ok(v86.values[id].differs, id);
  }
  assert.strictEqual(text(v86, 'port92Back'), 'yes');
  assert.strictEqual(text(v86, 'kbcBack'), 'yes');
  // SeaBIOS's 2402h answers port 92h's bit, which v86's cleared gates show.
  assert.match(v86.values.int15.differs, /2402h answers another state than the memory wrap shows/);
  assert.strictEqual(text(row('QEMU 7.2 pc'), 'gates'), 'last write of either');
  // The start that TALMORE D then KESTRIN E leave is named, not a second "from on".
  assert.strictEqual(text(row('QEMU 7.2 pc'), 'bios'),
    'works (from off); works (from on); no effect (from on after TALMORE D, then KESTRIN E)');
  // A mark names the run it is for: its start, the command before it, and
  // on a line of several machines the machine.
  const dosbox = groups.find((g) => g.key === 'dosbox074');
  assert.strictEqual(text(dosbox, 'port92'), 'works (from off); works (from on after DORVANT E)');
  assert.strictEqual(dosbox.values.port92.differs, 'a real AT: no effect (from on after DORVANT E)');
  assert.strictEqual(dosbox.values.port92.evidence.session, 'A20SCAN from off and from on');
  assert.match(v86.values.int15.differs, /\(on v86-a20off\)$/);
  // A20SCAN gives the start: on the 8086 that it has no A20 line; where only
  // TALMORE and KESTRIN run (the 8086 rows without A20SCAN's), it is port
  // 92h's bit, said so.
  assert.strictEqual(text(groups.find((g) => g.key === 'dosboxx-8086'), 'start'),
    'no A20 line (an 8086)');
  const withoutScan = groupsOf(cells.filter((c) => !(c.machine === 'dosboxx-8086' && c.program === 'A20SCAN')));
  assert.strictEqual(text(withoutScan.find((g) => g.key === 'dosboxx-8086'), 'start'), "port 92h's bit off");
  assert.strictEqual(text(row('Bochs'), 'gates'), 'one latch behind both');
  const locked = groups.find((g) => g.key === 'dosboxx-a20on');
  assert.strictEqual(text(locked, 'gates'), 'locked on');
  assert.strictEqual(text(locked, 'port92Back'), 'no: stays on');
  assert.match(text(groups.find((g) => g.key === 'dosbox074'), 'count'), /^no/);
  assert.match(text(groups.find((g) => g.key === 'dosboxx-nohma'), 'count'), /^yes/);
  // Every value names the rows it was read from, and they exist.
  const anchors = new Set();
  const { rowAnchor } = require('../../../release/report/compat');
  for (const c of cells) anchors.add(rowAnchor(c.program, c.session || '', c.args || ''));
  for (const g of groups) {
    for (const v of Object.values(g.values).filter(Boolean)) {
      for (const a of v.from) assert.ok(anchors.has(a), `${g.key}: ${a}`);
    }
  }
});

test('the quirks column reads the rows\' end states: keys left, an 8042 that ignores 60h', () => {
  const { cells } = collect(null, SNAPSHOT);
  const groups = groupsOf(cells);
  const quirks = (key) => groups.find((g) => g.key === key).values.quirks;
  const old = quirks('dosbox074');
  assert.match(old.text, /^keys left in the BIOS buffer \(by [A-Z0-9, ]*KESTRIN[A-Z0-9, ]*\); the 8042 ignores command 60h: a D0h answer raises IRQ1 with IRQ1 masked$/);
  assert.match(old.differs, /a real AT leaves no key in the BIOS buffer; a real AT's 8042 takes command 60h/);
  assert.ok(old.from.includes('row-kestrin-alone-e'), old.from.join(' '));
  for (const key of ['dosboxx', 'dosboxx-8086', 'qemu-pc', 'bochs']) {
    const g = groups.find((x) => x.key === key || x.columns.includes(key));
    assert.strictEqual(g.values.quirks.text, 'no key left; the 8042 takes command 60h', key);
    assert.strictEqual(g.values.quirks.differs, '', key);
  }
  // Keys a session's earlier row left are not the next row's: only the row
  // that adds keys names its program.
  const mk = (program, keys, extra = {}) => ({ machine: 'x', title: 'x', program, args: '', session: 's', stdout: '',
    end: { keys, ...extra } });
  const [g] = groupsOf([mk('KESTRIN', 2), mk('TALMORE', 2), mk('DORVANT', 3),
    mk('TALMORE', 3, { read60: 0x46, irq1: 0, takes60: true }), { ...mk('TALMORE', 0), session: '' }]);
  assert.strictEqual(g.values.quirks.text, 'keys left in the BIOS buffer (by KESTRIN, DORVANT); the 8042 takes command 60h');
  assert.strictEqual(g.values.quirks.differs, 'a real AT leaves no key in the BIOS buffer');
});

test('a real AT, as the rows\' reference screens show it, differs from nothing', () => {
  // The simulated PC wired as a real AT ran every boot row too: its screens
  // as a machine of their own must read "OR" and carry no mark.
  const { cells } = collect(null, SNAPSHOT);
  const real = cells.filter((c) => ['qemu-pc', 'qemu-pc-a20off'].includes(c.machine) && c.realStdout)
    .map((c) => ({ ...c, machine: 'real-at', emulator: undefined, stdout: c.realStdout, differs: '' }));
  const [g] = groupsOf(real);
  assert.strictEqual(g.values.gates.text, 'OR');
  for (const [id, v] of Object.entries(g.values)) assert.ok(!v || !v.differs, `${id}: ${v && v.differs}`);
  assert.strictEqual(g.values.port92.text,
    'works (from off); no effect (from on); no effect (from on after TALMORE D, then KESTRIN E)');
});

test('fresh cells are held against the snapshot, counts and entry aside', () => {
  const dir = peersDir({
    'snap/m.jsonl': [
      cell({ machine: 'm', program: 'VARNOSK', stdout: 'XMS Function Addr: C401:0010\r\n1234560 in 3.021 seconds\r\n' }),
      cell({ machine: 'm', program: 'TALMORE', stdout: 'A20 Enabled: TRUE\r\n' }),
    ],
    'fresh/m.jsonl': [
      cell({ machine: 'm', program: 'VARNOSK', stdout: 'XMS Function Addr: C83F:0010\r\n1234990 in 3.076 seconds\r\n' }),
      cell({ machine: 'm', program: 'TALMORE', stdout: 'A20 Enabled: FALSE\r\n' }),
      cell({ machine: 'm', program: 'KESTRIN', stdout: 'A20 Enabled: FALSE\r\n' }),
    ],
    'fresh/n.jsonl': [cell({ machine: 'n', program: 'TALMORE', stdout: 'x\r\n' })],
  });
  try {
    const problems = checkSnapshot(path.join(dir, 'snap'), path.join(dir, 'fresh'));
    assert.deepStrictEqual(problems.map((p) => p.split('\n')[0]), [
      'm: TALMORE  []: differs from the snapshot',
      'm: KESTRIN  []: not in the snapshot',
      'n: not in the snapshot',
    ]);
    assert.deepStrictEqual(checkSnapshot(path.join(dir, 'snap'), path.join(dir, 'snap')), []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the end state is held by form where it races: keys and IRQ1s as none or some', () => {
  const end = (keys, more = {}) => cell({ machine: 'm', program: 'KESTRIN', args: 'e', stdout: 'x\r\n', end: { keys, ...more } });
  const cases = [
    // snapshot, fresh, agree
    [end(2), end(4), true],
    [end(0), end(2), false],
    [end(2, { irq1: 1, takes60: false, read60: 0xFA }), end(3, { irq1: 2, takes60: false, read60: 0xFA }), true],
    [end(0, { irq1: 1, takes60: false }), end(0, { irq1: 0, takes60: true }), false],
    [end(0), cell({ machine: 'm', program: 'KESTRIN', args: 'e', stdout: 'x\r\n' }), false],
  ];
  for (const [snap, fresh, agree] of cases) {
    const dir = peersDir({ 'snap/m.jsonl': [snap], 'fresh/m.jsonl': [fresh] });
    try {
      assert.strictEqual(checkSnapshot(path.join(dir, 'snap'), path.join(dir, 'fresh')).length === 0, agree, `${snap} / ${fresh}`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
});
