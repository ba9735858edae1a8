'use strict';
// The DOSBox-X runner without DOSBox-X: cutting the console stream into
// commands, handle 2 from the screen, the exit-code ladder, and the retry
// of a crashed attempt (a stand-in child that dies or answers as told).
//
//   node --test tests/peer/dosboxx/runner_test.js

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runSession, parseStream, screenOnly, batchFile } = require('../../../release/dosboxx/runner');
const { probeEnd } = require('./check');

const M = '@@A20:';
const block = (n, out, rc, screen) =>
  `${M}B:${n}@@\r\n${out}${M}R:${n}:${rc}@@\r\n` +
  (screen === undefined ? '' : `${M}S:${n}@@\r\n${screen}${M}E:${n}@@\r\n`);

test('the stream is cut at the markers, exit codes and handle 2 come along', () => {
  const stream = 'Z:\\>noise\r\n' +
    block(1, 'A20 Enabled: TRUE\r\n', 0, `A20 Enabled: TRUE\r\n${M}R:1:0@@\r\n`) +
    // no line end at the end of the output: the marker's echo follows on that line
    block(2, 'abc', 7, `ERR\r\nabc${M}R:2:7@@\r\n${M}S:2@@\r\n`) +
    `${M}DONE@@\r\n`;
  const { results, done } = parseStream(stream, 2, true);
  assert.strictEqual(done, true);
  assert.deepStrictEqual(results.map((r) => [r.stdout, r.exitCode, r.stderr]), [
    ['A20 Enabled: TRUE\r\n', 0, ''],
    ['abc', 7, 'ERR\r\n'],
  ]);
});

test('a session cut short is not done, and the open command is partial', () => {
  const stream = block(1, 'one\r\n', 0) + `${M}B:2@@\r\nhalf`;
  const { results, done } = parseStream(stream, 3, false);
  assert.strictEqual(done, false);
  assert.strictEqual(results.length, 2);
  assert.strictEqual(results[0].stdout, 'one\r\n');
  assert.strictEqual(results[1].stdout, null);
  assert.strictEqual(results[1].partial, 'half');
});

test('handle 2 is what the screen has beyond the handle 1 lines, in order', () => {
  const stdout = 'A\r\nB\r\nA\r\nC\r\n';
  // the screen cuts trailing blanks and may have lost its top rows to scrolling
  const screen = 'B\r\n3 Seconds Wait...\r\nA\r\nC\r\n3 Seconds Wait...\r\n';
  assert.strictEqual(screenOnly(screen, stdout), '3 Seconds Wait...\r\n3 Seconds Wait...\r\n');
  assert.strictEqual(screenOnly('A\r\n', 'A  \r\n'), '');
});

test('the batch file measures every exit code and dumps the screen around each command', () => {
  const bat = batchFile(['TALMORE E', 'VARNOSK'], true).split('\r\n');
  assert.strictEqual(bat[0], '@ECHO OFF');
  for (const c of [1, 128, 255]) assert.ok(bat.includes(`IF ERRORLEVEL ${c} SET RC=${c}`));
  const first = bat.indexOf('TALMORE E');
  assert.deepStrictEqual(bat.slice(first - 2, first), ['SCRDUMP /C', `ECHO ${M}B:1@@`]);
  assert.strictEqual(bat[bat.length - 2], `ECHO ${M}DONE@@`);
});

test('the keyboard probe runs after each command\'s dump, with /8 after the last, and its line is cut out', () => {
  const bat = batchFile(['KESTRIN e', 'TALMORE'], true, true).split('\r\n');
  const probes = bat.filter((l) => l.startsWith('KBDPROBE'));
  assert.deepStrictEqual(probes, ['KBDPROBE', 'KBDPROBE /8']);
  assert.ok(bat.indexOf(`ECHO ${M}E:1@@`) < bat.indexOf('KBDPROBE'), 'after the screen dump, off the next dump');
  assert.ok(bat.indexOf('KBDPROBE') < bat.indexOf(`ECHO ${M}B:2@@`));
  assert.ok(!batchFile(['KESTRIN e'], true).includes('KBDPROBE'));
  const stream = `${M}B:1@@\r\nA20 Enabled: TRUE\r\n${M}R:1:0@@\r\n${M}K:1@@\r\nkeys=2\r\n${M}L:1@@\r\n` +
    `${M}B:2@@\r\nA20 Enabled: TRUE\r\n${M}R:2:0@@\r\n${M}K:2@@\r\nkeys=2 cmd=--\r\n${M}L:2@@\r\n${M}DONE@@\r\n`;
  const { results } = parseStream(stream, 2, false);
  assert.deepStrictEqual(results.map((r) => [r.stdout, r.probe]),
    [['A20 Enabled: TRUE\r\n', 'keys=2\r\n'], ['A20 Enabled: TRUE\r\n', 'keys=2 cmd=--\r\n']]);
});

test('the probe\'s line becomes the row\'s end state', () => {
  assert.deepStrictEqual(probeEnd('keys=3\r\n'), { keys: 3 });
  // DOSBox 0.74: no answer to 20h, the byte after 60h acknowledged by the keyboard, IRQ1 though masked
  assert.deepStrictEqual(probeEnd('keys=0 cmd=-- wrote=44h read=FAh irq1=1\r\n'),
    { keys: 0, read60: 0xFA, irq1: 1, takes60: false });
  // DOSBox-X: the byte reads back, no IRQ1
  assert.deepStrictEqual(probeEnd('keys=0 cmd=47h wrote=46h read=46h irq1=0\r\n'),
    { keys: 0, kbcCommand: 0x47, read60: 0x46, irq1: 0, takes60: true });
  // read back, but an IRQ1 came: not taken
  assert.strictEqual(probeEnd('keys=0 cmd=47h wrote=46h read=46h irq1=1\r\n').takes60, false);
  for (const bad of [null, '', 'keys=\r\n', 'keys=2', 'A20 Enabled: TRUE\r\n']) assert.strictEqual(probeEnd(bad), null);
});

test('commands the batch language would take apart are refused', () => {
  for (const bad of ['DORVANT > X', 'A|B', 'X %PATH%', '', 'A\tB\r']) {
    assert.throws(() => runSession({ commands: [bad], screen: false }), /not usable/, JSON.stringify(bad));
  }
});

// The stand-in emulator: attempt k (counted in a file) dies (no result),
// crashes (result with crashed) or answers, as childData.plan says.
if (process.argv[2] === '--child') {
  const spec = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
  const { plan, counter } = spec.childData;
  const k = fs.existsSync(counter) ? Number(fs.readFileSync(counter, 'utf8')) : 0;
  fs.writeFileSync(counter, String(k + 1));
  const streamOk = block(1, 'one\r\n', 0) + block(2, 'two\r\n', 0) + `${M}DONE@@\r\n`;
  const streamCut = block(1, 'one\r\n', 0) + `${M}B:2@@\r\ntw`;
  if (plan[k] === 'die') process.exit(9);
  fs.writeFileSync(spec.resultFile, JSON.stringify(plan[k] === 'crash'
    ? { crashed: true, why: 'RuntimeError: memory access out of bounds', stream: streamCut, errors: [] }
    : { crashed: false, timedOut: false, stream: streamOk, errors: [] }));
} else {
  const session = (plan) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'runner-test.'));
    try {
      return runSession({ commands: ['ONE', 'TWO'], screen: false, childScript: __filename,
        childData: { plan, counter: path.join(dir, 'n') } });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };

  test('a crash is retried once and counted on the command that was running', () => {
    const r = session(['crash', 'ok']);
    assert.strictEqual(r.complete, true);
    assert.strictEqual(r.crashed, false);
    assert.strictEqual(r.crashes, 1);
    assert.deepStrictEqual(r.results.map((x) => [x.stdout, x.exitCode, x.crashes]),
      [['one\r\n', 0, 0], ['two\r\n', 0, 1]]);
  });

  test('a child that dies without a word is a crash too', () => {
    const r = session(['die', 'ok']);
    assert.strictEqual(r.crashes, 1);
    assert.strictEqual(r.complete, true);
    assert.strictEqual(r.results[0].crashes, 1);
  });

  test('two crashes: no result, never a pass', () => {
    const r = session(['crash', 'crash', 'ok']);
    assert.strictEqual(r.crashed, true);
    assert.strictEqual(r.complete, false);
    assert.strictEqual(r.crashes, 2);
    assert.strictEqual(r.results[1].crashes, 2);
  });
}
