'use strict';
// Runs one session of the peer matrix and writes its rows' raw captures.
//
//   node check.js --list                       machine/session ids, one a line
//   node check.js MACHINE SESSION [--cells DIR]
//
// The DOS programs come from $A20_DOS_DIR, SCRDUMP.COM from $A20_SCRDUMP,
// KBDPROBE.COM (kbdprobe.asm) from $A20_KBDPROBE: after each row it gives
// the row's "end", the keys left in the BIOS keyboard buffer, and after a
// session's last row whether the 8042 takes command 60h. Those are raw
// facts: the simulated PC has no keyboard buffer and no IRQ1, so the
// judge does not compare them; the compatibility table shows them.
// With --cells, the rows go to DIR/MACHINE/SESSION.jsonl as report cells
// (see release/report/README.md), the one place they are written. On a
// machine the simulated PC can be wired as (matrix.js WIRED_MACHINES) the
// cells carry its descriptions and no verdict: the one judge
// (tests/peer/judge, ctest peer_cells_judge) gives it. The other machines'
// rows are checked here against what they must show. Exit status 0 when
// every row was captured (and, where checked here, showed what it must), 1
// when one was not, 3 when the emulator crashed on both attempts (a crash
// is never a program's failure).

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runSession } = require('../../../release/dosboxx/runner');
const { allSessions } = require('./matrix');
const { mismatch } = require('./expect');
const { PROGRAMS } = require('../../../release/programs');

function commandOf(row) {
  if (row.line) return row.line;
  return row.args ? `${row.program} ${row.args}` : row.program;
}

// DOSBox 0.74 through the existing harness (output redirected to files,
// which is safe there; handle 2 is not captured).
function runDosbox074(dosDir, commands, xms, probe) {
  const harness = path.join(__dirname, '..', '..', '..', 'release', 'dosbox_run.sh');
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'dosbox074.'));
  try {
    const started = Date.now();
    const r = childProcess.spawnSync('bash', [harness, '--xms', xms ? 'on' : 'off', '--probe', probe, dosDir, out,
      ...commands], { encoding: 'utf8' });
    const results = commands.map((command, i) => {
      const n = i + 1;
      const read = (f) => (fs.existsSync(path.join(out, f)) ? fs.readFileSync(path.join(out, f), 'latin1') : null);
      const rc = read(`RC${n}.TXT`);
      return { command, stdout: read(`OUT${n}.TXT`), exitCode: rc === null ? null : Number(rc.trim()), stderr: null,
        probe: read(`PRB${n}.TXT`), crashes: 0 };
    });
    return { results, crashes: 0, crashLog: [], crashed: false, complete: r.status === 0,
      errors: r.status === 0 ? [] : [r.stderr], ms: Date.now() - started };
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// KBDPROBE's line as the row's end state: {keys} after every row; after a
// session's last row also the command byte as read (20h; absent when the
// 8042 gave none), what 20h read after 60h wrote it with IRQ1 masked
// (read60, null for no answer), the IRQ1s a D0h answer raised then (irq1),
// and takes60: the byte read back and no IRQ1. Null when no line came.
function probeEnd(text) {
  const m = /^keys=(\d+)(?: cmd=(--|[0-9A-F]{2}h) wrote=([0-9A-F]{2})h read=(--|[0-9A-F]{2}h) irq1=(\d+))?\r\n$/
    .exec(text || '');
  if (!m) return null;
  const end = { keys: Number(m[1]) };
  if (m[2] === undefined) return end;
  const hex = (t) => (t === '--' ? null : parseInt(t, 16));
  if (m[2] !== '--') end.kbcCommand = hex(m[2]);
  end.read60 = hex(m[4]);
  end.irq1 = Number(m[5]);
  end.takes60 = end.read60 === parseInt(m[3], 16) && end.irq1 === 0;
  return end;
}

function main() {
  const args = process.argv.slice(2);
  const sessions = allSessions();
  if (args[0] === '--list') {
    for (const { machine, session } of sessions) process.stdout.write(`${machine.id}/${session.id}\n`);
    return 0;
  }
  let cellsDir = null;
  const pos = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--cells') cellsDir = args[++i];
    else pos.push(args[i]);
  }
  if (pos.length !== 2) {
    process.stderr.write('usage: node check.js --list | MACHINE SESSION [--cells DIR]\n');
    return 2;
  }
  const found = sessions.find((s) => s.machine.id === pos[0] && s.session.id === pos[1]);
  if (!found) {
    process.stderr.write(`check: no session ${pos[0]}/${pos[1]}\n`);
    return 2;
  }
  const { machine, session } = found;
  // The simulated PC's descriptions: the session's own, else its machine's.
  const wired = session.wired || machine.wired;
  const real = session.real || machine.real;
  const dosDir = process.env.A20_DOS_DIR;
  if (!dosDir) throw new Error('A20_DOS_DIR must name the folder of the DOS programs');
  const commands = session.rows.map(commandOf);
  const probe = process.env.A20_KBDPROBE;
  if (!probe) throw new Error('A20_KBDPROBE must name KBDPROBE.COM');

  let run;
  if (machine.backend === 'dosbox074') {
    run = runDosbox074(dosDir, commands, machine.xms !== false, probe);
  } else {
    const files = PROGRAMS.map((p) => ({ name: `${p}.EXE`, from: path.join(dosDir, `${p}.EXE`) }));
    const slow = session.rows.filter((r) => r.program === 'BELMIRO' && !/\/I/i.test(r.args) ||
      r.program === 'VARNOSK').length;
    run = runSession({
      settings: { ...machine.settings, ...(session.settings || {}) },
      files,
      commands,
      probe,
      // Generous: a loaded host runs the emulated seconds several times slower.
      timeoutMs: 60000 + 90000 * slow,
    });
  }

  const failures = [];
  const cells = [];
  session.rows.forEach((row, i) => {
    const r = run.results[i];
    const problems = [];
    // A row with what it must show is checked here; every other row of a
    // machine the simulated PC can be wired as goes to the judge.
    const judged = wired && !row.expect ? wired : null;
    if (run.crashed) {
      problems.push('the emulator crashed on both attempts');
    } else if (judged) {
      if (r.stdout === null || r.stdout === undefined) problems.push('nothing was captured');
    } else {
      const p1 = mismatch(r.stdout, row.expect.stdout, 'standard output');
      if (p1) problems.push(p1);
      const code = row.expect.exitCode === undefined ? 0 : row.expect.exitCode;
      if (r.exitCode !== code) problems.push(`exit code ${r.exitCode}, expected ${code}`);
      if (row.expect.stderr && r.stderr !== null && r.stderr !== undefined) {
        const p2 = mismatch(r.stderr, row.expect.stderr, 'standard error (from the screen)');
        if (p2) problems.push(p2);
      } else if (r.stderr) {
        problems.push(`standard error (from the screen): expected nothing, got ${JSON.stringify(r.stderr)}`);
      }
    }
    if (problems.length) failures.push(`--- ${machine.id} ${session.id}: ${commandOf(row)}\n${problems.join('\n')}`);
    const cell = {
      machine: machine.id,
      title: machine.title,
      program: row.program,
      args: row.args,
      session: session.name,
      stdout: r.stdout,
      exitCode: r.exitCode,
      crashes: r.crashes,
      differs: judged ? '' : row.differs,
      stderr: r.stderr,
      end: run.crashed ? null : probeEnd(r.probe),
    };
    if (judged && !run.crashed && problems.length === 0) {
      Object.assign(cell, { wired, real });
    } else {
      cell.result = run.crashed ? 'crash' : problems.length ? 'fail' : 'pass';
    }
    cells.push(cell);
  });

  if (cellsDir) {
    const dir = path.join(cellsDir, machine.id);
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, `${session.id}.jsonl`), cells.map((c) => JSON.stringify(c)).join('\n') + '\n');
  }
  const summary = `${machine.id}/${session.id}: ${session.rows.length} rows, ${run.ms} ms, crashes ${run.crashes}`;
  process.stdout.write(summary + '\n');
  for (const c of run.crashLog) process.stdout.write(`crash: ${c}\n`);
  if (run.crashed) {
    process.stdout.write('DOSBox-X crashed on both attempts: no result for these rows\n');
    return 3;
  }
  if (!run.complete && failures.length === 0) {
    failures.push(`the session did not finish: ${run.timedOut ? 'timed out' : 'incomplete'} ${run.errors.join(' ')}`);
  }
  if (failures.length) {
    process.stdout.write(failures.join('\n') + '\n');
    return 1;
  }
  return 0;
}

if (require.main === module) process.exitCode = main();

module.exports = { probeEnd };
