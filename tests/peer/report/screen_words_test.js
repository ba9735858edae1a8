'use strict';
// The screen words the JavaScript reads: what scripts/screen-words.js takes
// from a declaration, and that the committed file is what the sources say.
//
//   node --test tests/peer/report/screen_words_test.js

const test = require('node:test');
const assert = require('node:assert');
const childProcess = require('child_process');
const path = require('path');
const { value } = require('../../../scripts/screen-words');
const { screenWords } = require('../../../release/screen_words');

const SCRIPT = path.join(__dirname, '..', '..', '..', 'scripts', 'screen-words.js');

test('a value is its string literals, joined, escapes read; anything else is no screen word', () => {
  const cases = [
    ['"  8042 (AT):          "', '  8042 (AT):          '],
    ['"XMS Function Addr: "\n    "0FE1"', 'XMS Function Addr: 0FE1'],
    ['"A\\r\\n\\"q\\"\\\\ \\x41"', 'A\r\n"q"\\ A'],
    ['{"Disabled", "Enabled"}', ['Disabled', 'Enabled']],
    ['{\n  "  --> XMS:  ",\n  "  --> Real: ",\n}', ['  --> XMS:  ', '  --> Real: ']],
    ['{"a, b", "c"}', ['a, b', 'c']],
    ['0x92', null],
    ['{kXmsLabel, "x"}', null],
    ['"a" + 1', null],
  ];
  for (const [rhs, want] of cases) assert.deepStrictEqual(value(rhs, 'case'), want, rhs);
});

test('the committed words are what the sources define', () => {
  const r = childProcess.spawnSync(process.execPath, [SCRIPT, 'check'], { encoding: 'utf8' });
  assert.strictEqual(r.status, 0, r.stderr);
});

test('a word a source does not define is an error, not undefined', () => {
  const scan = screenWords('tools/a20scan/a20scan.cpp');
  assert.strictEqual(scan.kRealLabel, '  Memory wrap (Real): ');
  assert.throws(() => scan.kNoSuchLabel, /defines no kNoSuchLabel/);
  assert.throws(() => screenWords('tools/nosuch.cpp'), /no words of tools\/nosuch.cpp/);
});
