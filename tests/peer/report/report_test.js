'use strict';
// The report from a few hand-made cells: tables, marks, notes, merging.
//
//   node --test tests/peer/report/report_test.js

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { merge, build } = require('./report');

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
    assert.deepStrictEqual(r, { machines: 2, cells: 6, crashes: 1, failed: 1 });
    const md = fs.readFileSync(path.join(dir, 'REPORT.md'), 'utf8');
    // machines in the sessions' order, not by name
    assert.match(md, /\| arguments \| b \| a \|/);
    assert.match(md, /## TALMORE[\s\S]*## DORVANT[\s\S]*## VARNOSK/);
    assert.match(md, /\| E \| \*\*⚠ \[1\]\*\*<br>A20 Enabled: FALSE<br>&nbsp;<br>Enable A20<br>&nbsp;<br>A20 Enabled: FALSE \| A20 Enabled: FALSE<br>/);
    assert.match(md, /\n1\. The gate is locked off\.\n/);
    assert.match(md, /\| \(none\) — session: KESTRIN d, then TALMORE \|  \| \*\*FAILED\*\*<br>A20 Enabled: FALSE \|/);
    assert.match(md, /\*\*\(run 1\)\*\*<br>run one<br>—<br>\*\*\(run 2\)\*\*<br>run two/);
    assert.match(md, /\*\*crashes: 1\*\*<br>No XMS Driver/);
    assert.match(md, /\| b \| b machine \| 2 \| 1 \| 0 \|/);
    const html = fs.readFileSync(path.join(dir, 'report.html'), 'utf8');
    assert.match(html, /<td class="differs"><b>⚠ \[1\]<\/b><pre>A20 Enabled: FALSE/);
    assert.match(html, /<td class="fail">/);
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
