'use strict';
// What each program must print at the site's DOS prompt, from the peer rows
// (tests/peer/dosboxx): the page starts the machine every peer session starts
// from, so a fresh machine there shows what a fresh peer machine shows.
//
//   DOSBox-X: the peer machine "dosboxx" (XMS, DOS in the HMA, a20=mask).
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
const { MACHINES } = require(path.join(PEER, 'matrix.js'));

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
  dosboxx: () => {
    const m = machine('dosboxx');
    return { m, scan: m.scan };
  },
  dosbox: () => ({ m: machine('dosbox074'), scan: DOSBOX_SCAN, kestrinRace: true }),
};

const RACED_READ = /^A20 Enabled: (TRUE|FALSE)$/;

// expected(backend, command) -> {stdout: [lines]} for a fresh machine.
function expected(backend, command) {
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
  const { m } = MACHINE_OF[backend]();
  const s = m.cross.find((c) => c.id === id);
  if (!s) throw new Error(`the peer machine ${m.id} has no session ${id}`);
  return s.rows.map(([program, args, expect]) => ({ command: args ? `${program} ${args}` : program, stdout: expect.stdout }));
}

module.exports = { expected, session, mismatch: X.mismatch };
