'use strict';
// What each program must print at the site's DOS prompt, from the peer rows
// (tests/peer/dosboxx): the page starts the machine every peer session starts
// from, so a fresh machine there shows what a fresh peer machine shows.
//
//   DOSBox-X: the peer machine "dosboxx" (XMS, DOS in the HMA, a20=mask),
//             whose rows are raw captures held by the peers' one judge: what
//             they showed is the committed snapshot of its cells
//             (tests/peer/report/cells/dosboxx.jsonl).
//   DOSBox:   npm emulators' own DOSBox build, which behaves as the peer
//             machine "dosbox074" (Debian's DOSBox 0.74); the XMS driver's
//             address differs (a pattern in the rows). One line is a race
//             there: KESTRIN's first read, made with interrupts on, while
//             DOSBox's 8042 raises IRQ1 for every answer. When the BIOS
//             keyboard handler takes the answer first, port 60h gives FAh
//             and KESTRIN prints TRUE for a line that is off (Debian's DOSBox
//             shows it at other cycle settings). From a batch file (the
//             runner's dosboxNode) this build loses the race every time; at
//             the prompt, with the Enter key just typed, now and then.

const path = require('path');

const PEER = path.join(__dirname, '..', 'peer', 'dosboxx');
const X = require(path.join(PEER, 'expect.js'));
const { MACHINES, allSessions } = require(path.join(PEER, 'matrix.js'));

const SNAPSHOT = path.join(__dirname, '..', 'peer', 'report', 'cells');

// The rows of a peer machine as captured: {program, args, session, stdout}.
function captured(id) {
  const fs = require('fs');
  return fs.readFileSync(path.join(SNAPSHOT, `${id}.jsonl`), 'utf8').split('\n').filter((l) => l.trim())
    .map((l) => JSON.parse(l));
}

// A capture as expected lines: the driver's address by its pattern.
function linesOf(stdout) {
  return { stdout: stdout.replace(/\r\n$/, '').split('\r\n').map((l) => (X.ADDRESS.test(l) ? X.ADDRESS : l)) };
}

// DOSBox-X: the captured row of that command (KESTRIN's E and e are one
// word to it; A20SCAN /I from the session that ends with it, the machine
// back as on entry).
function capturedRow(command) {
  const [program, ...rest] = command.split(' ');
  const args = program === 'KESTRIN' ? rest.join(' ').toLowerCase() : rest.join(' ');
  const rows = captured('dosboxx').filter((c) => c.program === program && c.args === args);
  const row = rows.find((c) => c.session === '') ||
    (program === 'A20SCAN' && rows.find((c) => c.session.startsWith('A20SCAN, then')));
  if (!row) throw new Error(`no peer row for ${command} on dosboxx`);
  return linesOf(row.stdout);
}

const machine = (id) => {
  const m = MACHINES.find((x) => x.id === id);
  if (!m) throw new Error(`the peer matrix has no machine ${id}`);
  return m;
};

// What the DOSBox rows do not cover: A20SCAN, whose DOSBox rows are in
// tests/peer/a20scan_peer_test.cpp (no INT 15h A20 service: 2402h and 2403h
// "not supported"; every source off on entry).
const DOSBOX_SCAN = { entry: 'DDDDN', gates: 'not supported' };

const MACHINE_OF = {
  dosbox: () => ({ m: machine('dosbox074'), scan: DOSBOX_SCAN, kestrinRace: true }),
};

const RACED_READ = /^A20 Enabled: (TRUE|FALSE)$/;

// expected(backend, command) -> {stdout: [lines]} for a fresh machine.
function expected(backend, command) {
  if (backend === 'dosboxx') return capturedRow(command);
  const { m, scan, kestrinRace } = MACHINE_OF[backend]();
  const [program, ...rest] = command.split(' ');
  const args = rest.join(' ');
  switch (program) {
    case 'TALMORE':
      if (args === '') return X.talmore('', m.on);
      if (args === 'E') return X.talmore('E', m.on, m.port92E);
      break;
    case 'KESTRIN':
      if (args === 'E') {
        const lines = X.kestrin('E', m.on, m.kbcE, m.kbcE);
        if (kestrinRace) lines.stdout[0] = RACED_READ;
        return lines;
      }
      break;
    case 'DORVANT': {
      const row = m.dorvant.find((r) => r.args === args);
      if (row) return X.dorvant(args, m.driver, row.entry, row);
      break;
    }
    case 'A20SCAN':
      if (args === '/I') return X.a20scan('/I', m.driver, scan.entry, scan.gates);
      break;
    default:
  }
  throw new Error(`no peer row for ${command} on ${backend}`);
}

// session(backend, id) -> [{command, stdout: [lines]}]: the rows of one of
// the matrix's sessions of several programs on one machine.
function session(backend, id) {
  if (backend === 'dosboxx') {
    const found = allSessions().find((x) => x.machine.id === 'dosboxx' && x.session.id === id);
    const rows = found ? captured('dosboxx').filter((c) => c.session === found.session.name) : [];
    if (rows.length === 0) throw new Error(`the peer machine dosboxx has no session ${id}`);
    return rows.map((c) => ({ command: c.args ? `${c.program} ${c.args}` : c.program, stdout: linesOf(c.stdout).stdout }));
  }
  const { m } = MACHINE_OF[backend]();
  const s = m.cross.find((c) => c.id === id);
  if (!s) throw new Error(`the peer machine ${m.id} has no session ${id}`);
  return s.rows.map(([program, args, expect]) => ({ command: args ? `${program} ${args}` : program, stdout: expect.stdout }));
}

module.exports = { expected, session, mismatch: X.mismatch };
