'use strict';
// The compatibility report: what the five programs printed on each peer
// machine, one table per program, one column per machine.
//
//   node report.js [--merge PARTS_DIR] PEERS_DIR
//
// Reads every PEERS_DIR/cells/<machine>.jsonl (format: README.md beside
// this file) and writes PEERS_DIR/REPORT.md and PEERS_DIR/report.html.
// --merge first joins PARTS_DIR/<machine>/*.jsonl (one file per session, as
// the peer tests leave them) into PEERS_DIR/cells/<machine>.jsonl.

const fs = require('fs');
const path = require('path');

const PROGRAMS = ['TALMORE', 'KESTRIN', 'DORVANT', 'BELMIRO', 'VARNOSK', 'A20SCAN'];

function readJsonl(file) {
  const cells = [];
  fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
    if (line.trim() === '') return;
    try {
      cells.push(JSON.parse(line));
    } catch (e) {
      throw new Error(`${file}:${i + 1}: not a JSON object: ${e.message}`);
    }
  });
  return cells;
}

// Joins the session files of each machine, in the order the matrix lists
// its sessions when it is known, else by file name.
function merge(partsDir, cellsDir, order) {
  if (!fs.existsSync(partsDir)) return [];
  fs.mkdirSync(cellsDir, { recursive: true });
  const written = [];
  for (const machine of fs.readdirSync(partsDir).sort()) {
    const dir = path.join(partsDir, machine);
    if (!fs.statSync(dir).isDirectory()) continue;
    const rank = (f) => {
      const i = order.indexOf(`${machine}/${f.replace(/\.jsonl$/, '')}`);
      return i < 0 ? Infinity : i;
    };
    const files = fs.readdirSync(dir).filter((f) => f.endsWith('.jsonl'))
      .sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
    const text = files.map((f) => fs.readFileSync(path.join(dir, f), 'utf8').trimEnd()).filter((t) => t).join('\n');
    fs.writeFileSync(path.join(cellsDir, `${machine}.jsonl`), text ? text + '\n' : '');
    written.push(machine);
  }
  return written;
}

function collect(peersDir) {
  const cellsDir = path.join(peersDir, 'cells');
  const machines = [];
  const cells = [];
  if (fs.existsSync(cellsDir)) {
    for (const f of fs.readdirSync(cellsDir).filter((x) => x.endsWith('.jsonl')).sort()) {
      for (const c of readJsonl(path.join(cellsDir, f))) {
        for (const key of ['machine', 'program', 'stdout']) {
          if (!(key in c)) throw new Error(`${f}: a cell without "${key}"`);
        }
        if (!machines.find((m) => m.id === c.machine)) machines.push({ id: c.machine, title: c.title || c.machine });
        cells.push(c);
      }
    }
  }
  return { machines, cells };
}

// Rows of one program's table: argument form and session, in the order met.
function rowsOf(cells, program) {
  const rows = [];
  for (const c of cells.filter((x) => x.program === program)) {
    const key = `${c.session || ''}\u0000${c.args || ''}`;
    let row = rows.find((r) => r.key === key);
    if (!row) {
      row = { key, args: c.args || '', session: c.session || '', byMachine: {} };
      rows.push(row);
    }
    // The same program twice in one session (DORVANT E twice): both count.
    (row.byMachine[c.machine] = row.byMachine[c.machine] || []).push(c);
  }
  // Single runs first, the cross-check sessions after them.
  return rows.filter((r) => !r.session).concat(rows.filter((r) => r.session));
}

function cellText(c) {
  let text = c.stdout === null || c.stdout === undefined ? '(no output)' : c.stdout.replace(/\r\n$/, '');
  if (c.stderr) text += '\n[standard error]\n' + c.stderr.replace(/\r\n$/, '');
  if (c.exitCode !== 0 && c.exitCode !== undefined) text += `\n[exit code ${c.exitCode}]`;
  return text.replace(/\r\n/g, '\n');
}

function flags(c) {
  const f = [];
  if (c.result === 'fail') f.push('FAILED');
  if (c.result === 'crash') f.push('EMULATOR CRASHED');
  if (c.crashes) f.push(`crashes: ${c.crashes}`);
  return f;
}

function build(peersDir, order = []) {
  const { machines, cells } = collect(peersDir);
  // Machines in the order the sessions list them, the rest by name.
  const rank = (id) => {
    const i = order.findIndex((l) => l.split('/')[0] === id);
    return i < 0 ? Infinity : i;
  };
  machines.sort((a, b) => rank(a.id) - rank(b.id) || a.id.localeCompare(b.id));
  const crashes = cells.reduce((n, c) => n + (c.crashes || 0), 0);
  const failed = cells.filter((c) => c.result === 'fail' || c.result === 'crash');
  const md = [];
  const html = [];
  const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const mdCell = (t) => t.replace(/\|/g, '\\|').replace(/</g, '&lt;').split('\n').map((l) => l === '' ? '&nbsp;' : l.replace(/^ +/, (s) => '&nbsp;'.repeat(s.length))).join('<br>');

  md.push('# A20 toolkit on peer machines', '');
  md.push('What TALMORE, KESTRIN, DORVANT, BELMIRO, VARNOSK and A20SCAN printed on machines this project did not write.',
    'One table per program, one column per machine. A cell marked ⚠ shows a behaviour that differs from a real',
    'AT\'s; the note under the table says how. Rows named by a session ran one after the other in one session, the',
    'machine\'s state carrying over; every other row ran in a fresh machine (or, for the rows that switch nothing,',
    'one shared session).', '');
  md.push('| machine | what it is | runs | crashes | not as expected |', '|---|---|---|---|---|');
  html.push('<!DOCTYPE html><html><head><meta charset="utf-8"><title>A20 toolkit on peer machines</title>',
    '<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin-bottom:1em}',
    'td,th{border:1px solid #999;padding:4px;vertical-align:top;text-align:left}pre{margin:0;font-size:12px}',
    'td.differs{background:#fff3cd}td.fail{background:#f8d7da}.note{font-size:13px}</style></head><body>',
    '<h1>A20 toolkit on peer machines</h1>',
    '<p>What the five programs printed on machines this project did not write. One table per program, one column per',
    'machine. A cell marked &#9888; shows a behaviour that differs from a real AT\'s; the note under the table says how.',
    'Rows named by a session ran one after the other in one session, the state carrying over.</p>',
    '<table><tr><th>machine</th><th>what it is</th><th>runs</th><th>crashes</th><th>not as expected</th></tr>');
  for (const m of machines) {
    const mine = cells.filter((c) => c.machine === m.id);
    const n = mine.reduce((k, c) => k + (c.crashes || 0), 0);
    const bad = mine.filter((c) => c.result === 'fail' || c.result === 'crash').length;
    md.push(`| ${m.id} | ${m.title} | ${mine.length} | ${n} | ${bad} |`);
    html.push(`<tr><td>${esc(m.id)}</td><td>${esc(m.title)}</td><td>${mine.length}</td><td>${n}</td><td>${bad}</td></tr>`);
  }
  html.push('</table>');
  md.push('', `Program runs: ${cells.length}; emulator crashes (each retried once): ${crashes}; runs not as expected: ${failed.length}.`, '');
  html.push(`<p>Program runs: ${cells.length}; emulator crashes (each retried once): ${crashes}; runs not as expected: ${failed.length}.</p>`);

  for (const program of PROGRAMS.concat([...new Set(cells.map((c) => c.program))].filter((p) => !PROGRAMS.includes(p)))) {
    const rows = rowsOf(cells, program);
    if (rows.length === 0) continue;
    const used = machines.filter((m) => rows.some((r) => r.byMachine[m.id]));
    const notes = [];
    const noteOf = (text) => {
      let i = notes.indexOf(text);
      if (i < 0) { notes.push(text); i = notes.length - 1; }
      return i + 1;
    };
    md.push(`## ${program}`, '');
    md.push('| arguments | ' + used.map((m) => m.id).join(' | ') + ' |');
    md.push('|---|' + used.map(() => '---|').join(''));
    html.push(`<h2>${program}</h2><table><tr><th>arguments</th>` + used.map((m) => `<th title="${esc(m.title)}">${esc(m.id)}</th>`).join('') + '</tr>');
    for (const r of rows) {
      const label = (r.args === '' ? '(none)' : r.args) + (r.session ? ` — session: ${r.session}` : '');
      const mdCells = [];
      const htmlCells = [];
      for (const m of used) {
        const list = r.byMachine[m.id] || [];
        if (list.length === 0) { mdCells.push(''); htmlCells.push('<td></td>'); continue; }
        const parts = list.map((c, i) => {
          const marks = [];
          if (c.differs) marks.push(`⚠ [${noteOf(c.differs)}]`);
          marks.push(...flags(c));
          const head = (list.length > 1 ? `(run ${i + 1}) ` : '') + marks.join(' ');
          return { head: head.trim(), text: cellText(c), c };
        });
        mdCells.push(parts.map((p) => (p.head ? `**${p.head}**<br>` : '') + mdCell(p.text)).join('<br>—<br>'));
        const cls = parts.some((p) => p.c.result === 'fail' || p.c.result === 'crash') ? 'fail'
          : parts.some((p) => p.c.differs) ? 'differs' : '';
        htmlCells.push(`<td${cls ? ` class="${cls}"` : ''}>` +
          parts.map((p) => (p.head ? `<b>${esc(p.head)}</b>` : '') + `<pre>${esc(p.text)}</pre>`).join('<hr>') + '</td>');
      }
      md.push(`| ${label.replace(/\|/g, '\\|')} | ${mdCells.join(' | ')} |`);
      html.push(`<tr><th>${esc(label)}</th>${htmlCells.join('')}</tr>`);
    }
    html.push('</table>');
    if (notes.length) {
      md.push('');
      html.push('<ol class="note">');
      notes.forEach((n, i) => {
        md.push(`${i + 1}. ${n}`);
        html.push(`<li>${esc(n)}</li>`);
      });
      html.push('</ol>');
    }
    md.push('');
  }
  html.push('</body></html>');
  fs.writeFileSync(path.join(peersDir, 'REPORT.md'), md.join('\n') + '\n');
  fs.writeFileSync(path.join(peersDir, 'report.html'), html.join('\n') + '\n');
  return { machines: machines.length, cells: cells.length, crashes, failed: failed.length };
}

module.exports = { merge, build, collect, rowsOf };

if (require.main === module) {
  const args = process.argv.slice(2);
  let parts = null;
  let order = [];
  const pos = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--merge') parts = args[++i];
    else if (args[i] === '--order') order = fs.readFileSync(args[++i], 'utf8').split('\n').filter((l) => l);
    else pos.push(args[i]);
  }
  if (pos.length !== 1) {
    process.stderr.write('usage: node report.js [--merge PARTS_DIR [--order FILE]] PEERS_DIR\n');
    process.exit(2);
  }
  if (parts) merge(parts, path.join(pos[0], 'cells'), order);
  const r = build(pos[0], order);
  process.stdout.write(`${path.join(pos[0], 'REPORT.md')}: ${r.machines} machines, ${r.cells} runs, ` +
    `${r.crashes} emulator crashes, ${r.failed} not as expected\n`);
}
