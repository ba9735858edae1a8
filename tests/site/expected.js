'use strict';
// What each program must print at the site's DOS prompt, from the peer rows
// (tests/peer/dosboxx), as captured: the committed snapshot of their cells
// (release/report/cells), which the peers' one judge holds. The page
// starts the machine every peer session starts from, so a fresh machine
// there shows what a fresh peer machine shows.
//
//   DOSBox-X: the peer machine "dosboxx-nohma" (XMS, hma=false, a20=mask).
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
const { allSessions } = require(path.join(PEER, 'matrix.js'));
const SNAPSHOT = path.join(__dirname, '..', '..', 'release', 'report', 'cells');

// The peer machine each backend starts as.
const SUGGESTED = require(path.join(__dirname, '..', '..', 'site', 'suggested.js'));
const PEER_OF = Object.fromEntries(Object.entries(SUGGESTED.BACKENDS).map(([b, x]) => [b, x.peerMachine]));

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

// What the DOSBox rows do not cover: A20SCAN /I on a fresh machine (the
// rows of DOSBox 0.74 run it after A20SCAN has switched the line on: no
// INT 15h A20 service, 2402h and 2403h "not supported"; every source off on
// entry).
const DOSBOX_SCAN = { entry: 'DDDDN', gates: 'not supported' };

const RACED_READ = /^A20 Enabled: (TRUE|FALSE)$/;

// expected(backend, command) -> {stdout: [lines]} for a fresh machine: the
// captured row of that command (KESTRIN's E and e are one word to it;
// A20SCAN /I from the session that ends with it, the machine back as on
// entry).
function expected(backend, command) {
  const [program, ...rest] = command.split(' ');
  if (backend === 'dosbox' && command === 'A20SCAN /I') {
    return X.a20scan('/I', X.dosboxDriver(false), DOSBOX_SCAN.entry, DOSBOX_SCAN.gates);
  }
  const args = program === 'KESTRIN' ? rest.join(' ').toLowerCase() : rest.join(' ');
  const rows = captured(PEER_OF[backend]).filter((c) => c.program === program && c.args === args);
  const row = rows.find((c) => c.session === '') ||
    (program === 'A20SCAN' && rows.find((c) => c.session.startsWith('A20SCAN, then')));
  if (!row) throw new Error(`no peer row for ${command} on ${backend}`);
  const lines = linesOf(row.stdout);
  if (backend === 'dosbox' && program === 'KESTRIN') lines.stdout[0] = RACED_READ;
  return lines;
}

// session(backend, id) -> [{command, stdout: [lines]}]: the rows of one of
// the matrix's sessions of several programs on one machine.
function session(backend, id) {
  const machine = PEER_OF[backend];
  const found = allSessions().find((x) => x.machine.id === machine && x.session.id === id);
  const rows = found ? captured(machine).filter((c) => c.session === found.session.name) : [];
  if (rows.length === 0) throw new Error(`the peer machine ${machine} has no session ${id}`);
  return rows.map((c) => ({ command: c.args ? `${c.program} ${c.args}` : c.program, stdout: linesOf(c.stdout).stdout }));
}

// The page's suggested commands on a backend: [{command, stdout, real}],
// the machine's captured lines and the real AT's (the judge's run of the
// same commands on the simulated PC wired as a real AT). DOSBox's KESTRIN
// races as above.
function suggested(backend) {
  const rows = session(backend, SUGGESTED.SESSION.id);
  const machine = PEER_OF[backend];
  const cells = captured(machine).filter((c) => c.session === SUGGESTED.SESSION.name);
  return rows.map((r, i) => {
    const real = linesOf(cells[i].realStdout).stdout;
    const stdout = r.stdout.slice();
    if (backend === 'dosbox' && r.command === 'KESTRIN') stdout[0] = RACED_READ;
    return { command: r.command, stdout, real };
  });
}

module.exports = { expected, session, suggested, mismatch: X.mismatch, SUGGESTED };
