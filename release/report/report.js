'use strict';
// The compatibility report: first one table, machine by behaviour, read
// from the program rows (compat.js); then what the six programs printed on
// each peer machine, one table per program, one column per machine.
//
//   node report.js [--merge PARTS_DIR [--order FILE]] [--cells CELLS_DIR] OUT_DIR
//
// Reads every <machine>.jsonl in CELLS_DIR (default OUT_DIR/cells; format:
// README.md beside this file) and writes OUT_DIR/REPORT.md and
// OUT_DIR/report.html. --merge first joins PARTS_DIR/<machine>/*.jsonl (one
// file per session, as the peer tests leave them) into
// OUT_DIR/cells/<machine>.jsonl.

const fs = require('fs');
const path = require('path');
const { BEHAVIOURS, summarize, rowAnchor } = require('./compat');
const { PROGRAMS } = require('../programs');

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

function collect(peersDir, cellsDir = path.join(peersDir, 'cells')) {
  if (peersDir === null && cellsDir === undefined) throw new Error('collect: no folder of cells');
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
  const hex = (n) => n.toString(16).toUpperCase().padStart(2, '0') + 'h';
  // What the machine showed after the program beyond its output (raw
  // facts, not judged: the simulated PC has no keyboard buffer, no IRQ1).
  const end = c.end || {};
  if (end.keys > 0) text += `\n[keys left in the BIOS buffer: ${end.keys}]`;
  if (end.takes60 === true) text += '\n[then the 8042 took command 60h]';
  if (end.takes60 === false) {
    text += `\n[then the 8042 ignored command 60h: 20h read ${end.read60 === null ? 'nothing' : hex(end.read60)}` +
      ` after it, a D0h answer raised IRQ1 ${end.irq1} time${end.irq1 === 1 ? '' : 's'} with IRQ1 masked]`;
  }
  if (end.takes60 === undefined && end.line !== undefined && c.program === 'KESTRIN' && typeof end.kbcCommand === 'number') {
    text += `\n[8042 command byte after it: ${hex(end.kbcCommand)}]`;
  }
  return text.replace(/\r\n/g, '\n');
}

function flags(c) {
  const f = [];
  if (c.result === 'fail') f.push('FAILED');
  if (c.result === 'crash') f.push('EMULATOR CRASHED');
  if (c.crashes) f.push(`crashes: ${c.crashes}`);
  return f;
}

// The compatibility table in Markdown and HTML.
function compatTables(machines, cells, esc) {
  const groups = summarize(machines, cells);
  const shown = BEHAVIOURS.filter((b) => groups.some((g) => g.values[b.id]));
  const md = [];
  const html = [];
  const differs = [];
  const mdText = (t) => t.replace(/\|/g, '\\|');
  md.push('## Compatibility', '',
    'Each cell is read from the program rows below it (the links name them). ⚠ marks a behaviour that differs from',
    'a real AT\'s (the 8042 and port 92h gates ORed, as real chipsets do); the notes under the table say how.',
    'The quirks are what the rows found after the programs (the keys left in the BIOS keyboard buffer; whether the 8042',
    'takes command 60h): recorded from the machines, not judged, as the simulated PC has no keyboard buffer and no IRQ1.', '');
  md.push('| machine | ' + shown.map((b) => b.title).join(' | ') + ' |');
  md.push('|---|' + shown.map(() => '---|').join(''));
  html.push('<h2 id="compatibility">Compatibility</h2>',
    '<p>Each cell is read from the program rows below it (the links name them). &#9888; marks a behaviour that differs',
    'from a real AT\'s (the 8042 and port 92h gates ORed, as real chipsets do); hover it, or see the notes under the table.',
    'The quirks are what the rows found after the programs (the keys left in the BIOS keyboard buffer; whether the 8042',
    'takes command 60h): recorded from the machines, not judged, as the simulated PC has no keyboard buffer and no IRQ1.</p>',
    '<div class="wide"><table class="compat"><tr><th>machine</th>' + shown.map((b) => `<th>${esc(b.title)}</th>`).join('') + '</tr>');
  for (const g of groups) {
    const mdCells = [];
    const htmlCells = [];
    for (const b of shown) {
      const v = g.values[b.id];
      if (!v) { mdCells.push(''); htmlCells.push('<td></td>'); continue; }
      let mark = '';
      let n = 0;
      if (v.differs) {
        const text = `${g.title}: ${v.differs}`;
        n = differs.indexOf(text) + 1 || differs.push(text);
        mark = ` ⚠${n}`;
      }
      const note = v.note ? ` (${v.note})` : '';
      const links = v.from.map((a, i) => `[${i + 1}](#${a})`).join(' ');
      mdCells.push(mdText(v.text + note) + mark + (links ? ` ${links}` : ''));
      const hlinks = v.from.map((a, i) => `<a href="#${a}">${i + 1}</a>`).join(' ');
      htmlCells.push(`<td${v.differs ? ` class="differs" title="${esc(v.differs)}"` : ''}>${esc(v.text)}` +
        (v.note ? ` <small>(${esc(v.note)})</small>` : '') + (v.differs ? ` <b>&#9888;${n}</b>` : '') +
        (hlinks ? ` <small>${hlinks}</small>` : '') + '</td>');
    }
    const name = `${g.title} (${g.columns.join(', ')})`;
    md.push(`| ${mdText(name)} | ${mdCells.join(' | ')} |`);
    html.push(`<tr><th>${esc(g.title)}<br><small>${esc(g.columns.join(', '))}</small></th>${htmlCells.join('')}</tr>`);
  }
  html.push('</table></div>');
  if (differs.length) {
    md.push('');
    html.push('<p class="note">');
    differs.forEach((d, i) => md.push(`⚠${i + 1}. ${d}`));
    html.push(differs.map((d, i) => `&#9888;${i + 1}. ${esc(d)}`).join('<br>'));
    html.push('</p>');
  }
  md.push('');
  return { md, html, groups };
}

function build(peersDir, order = [], cellsDir = undefined) {
  const { machines, cells } = collect(peersDir, cellsDir);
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
  const named = `${PROGRAMS.slice(0, -1).join(', ')} and ${PROGRAMS[PROGRAMS.length - 1]}`;
  md.push(`What ${named} printed on machines this project did not write.`,
    'First the compatibility table, machine by behaviour, read from the program rows; then one table per',
    'program, one column per machine. A cell marked ⚠ shows a behaviour that differs from a real',
    'AT\'s; the note under the table says how. Rows named by a session ran one after the other in one session, the',
    'machine\'s state carrying over; every other row ran in a fresh machine (or, for the rows that switch nothing,',
    'one shared session).', '');
  const compat = compatTables(machines, cells, esc);
  md.push(...compat.md);
  md.push('## Machines', '');
  md.push('| machine | what it is | runs | crashes | not as expected |', '|---|---|---|---|---|');
  html.push('<!DOCTYPE html><html><head><meta charset="utf-8"><title>A20 toolkit on peer machines</title>',
    '<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin-bottom:1em}',
    'td,th{border:1px solid #999;padding:4px;vertical-align:top;text-align:left}pre{margin:0;font-size:11px}',
    'td.differs{background:#fff3cd}td.fail{background:#f8d7da}.note{font-size:13px}',
    'div.wide{max-width:100%;overflow-x:auto}table.compat{font-size:13px}table.compat td,table.compat th{max-width:14em}',
    'tr:target th{background:#cfe2ff}</style></head><body>',
    '<h1>A20 toolkit on peer machines</h1>',
    '<p>What the six programs printed on machines this project did not write. First the compatibility table, machine',
    'by behaviour, read from the program rows; then one table per program, one column per machine. A cell marked',
    '&#9888; shows a behaviour that differs from a real AT\'s; the note under the table says how.',
    'Rows named by a session ran one after the other in one session, the state carrying over.</p>');
  html.push(...compat.html);
  html.push('<h2>Machines</h2>',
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
    html.push(`<h2 id="${program.toLowerCase()}">${program}</h2><div class="wide"><table><tr><th>arguments</th>` + used.map((m) => `<th title="${esc(m.title)}">${esc(m.id)}</th>`).join('') + '</tr>');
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
      const id = rowAnchor(program, r.session, r.args);
      md.push(`| <a id="${id}"></a>${label.replace(/\|/g, '\\|')} | ${mdCells.join(' | ')} |`);
      html.push(`<tr id="${id}"><th>${esc(label)}</th>${htmlCells.join('')}</tr>`);
    }
    html.push('</table></div>');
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
  return { machines: machines.length, cells: cells.length, crashes, failed: failed.length, groups: compat.groups };
}

// The committed snapshot of the cells (release/report/cells): the report
// of a release is built from it, so that it needs no emulator; a peers test
// holds it against fresh runs, and ./peers.sh --refresh writes it again.
// Fresh and committed cells agree when each machine both have shows the
// same rows with the same output (VARNOSK's counts and the driver's entry
// address aside), exit code, sentence and verdict, and the same end state
// (the machine after the program), held by form where it races: the keys left in the
// BIOS buffer and the IRQ1s a D0h answer raised (DOSBox 0.74's BIOS
// handler and the program race for each answer, so the count varies) as
// none or some.
function comparableEnd(end) {
  if (!end) return end;
  const out = { ...end };
  for (const k of ['keys', 'irq1']) if (typeof out[k] === 'number') out[k] = out[k] > 0 ? 'some' : 'none';
  return out;
}

function comparableCell(c) {
  const text = (t) => (t === null || t === undefined ? t : t
    .replace(/[0-9]+ in [0-9]+\.[0-9]+ seconds/g, 'COUNT')
    .replace(/XMS Function Addr: [0-9A-F]{4}:[0-9A-F]{4}/g, 'XMS Function Addr: SEG:OFF'));
  return JSON.stringify({ stdout: text(c.stdout), stderr: text(c.stderr), exitCode: c.exitCode,
    differs: text(c.differs), result: c.result, end: comparableEnd(c.end) });
}

function keyed(cells) {
  const out = new Map();
  for (const c of cells) {
    const base = `${c.program} ${c.args || ''} [${c.session || ''}]`;
    let key = base;
    for (let n = 2; out.has(key); n++) key = `${base} (run ${n})`;
    out.set(key, c);
  }
  return out;
}

function checkSnapshot(snapshotDir, cellsDir) {
  const problems = [];
  const fresh = collect(null, cellsDir).cells;
  const kept = collect(null, snapshotDir).cells;
  for (const machine of [...new Set(fresh.map((c) => c.machine))]) {
    const a = keyed(kept.filter((c) => c.machine === machine));
    const b = keyed(fresh.filter((c) => c.machine === machine));
    if (a.size === 0) {
      problems.push(`${machine}: not in the snapshot`);
      continue;
    }
    for (const [key, c] of b) {
      if (!a.has(key)) problems.push(`${machine}: ${key}: not in the snapshot`);
      else if (comparableCell(a.get(key)) !== comparableCell(c)) {
        problems.push(`${machine}: ${key}: differs from the snapshot\n  snapshot: ${comparableCell(a.get(key))}\n  fresh:    ${comparableCell(c)}`);
      }
    }
    for (const key of a.keys()) if (!b.has(key)) problems.push(`${machine}: ${key}: in the snapshot, not run`);
  }
  return problems;
}

function refreshSnapshot(snapshotDir, cellsDir, order) {
  const { cells } = collect(null, cellsDir);
  const bad = cells.filter((c) => c.result === 'fail' || c.result === 'crash');
  if (bad.length) throw new Error(`${bad.length} rows did not show what their machine must show: no snapshot written`);
  fs.mkdirSync(snapshotDir, { recursive: true });
  for (const f of fs.readdirSync(cellsDir).filter((x) => x.endsWith('.jsonl'))) {
    fs.copyFileSync(path.join(cellsDir, f), path.join(snapshotDir, f));
  }
  if (order.length) fs.writeFileSync(path.join(snapshotDir, 'order.txt'), order.join('\n') + '\n');
}

module.exports = { merge, build, collect, rowsOf, checkSnapshot, refreshSnapshot };

if (require.main === module) {
  const args = process.argv.slice(2);
  let parts = null;
  let order = [];
  let cellsDir;
  let check = null;
  let refresh = null;
  const pos = [];
  const readOrder = (file) => fs.readFileSync(file, 'utf8').split('\n').filter((l) => l);
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--merge') parts = args[++i];
    else if (args[i] === '--order') order = readOrder(args[++i]);
    else if (args[i] === '--cells') cellsDir = args[++i];
    else if (args[i] === '--check-snapshot') check = args[++i];
    else if (args[i] === '--refresh-snapshot') refresh = args[++i];
    else pos.push(args[i]);
  }
  if (pos.length !== 1) {
    process.stderr.write('usage: node report.js [--merge PARTS_DIR [--order FILE]] [--cells CELLS_DIR]\n' +
      '                 [--check-snapshot DIR | --refresh-snapshot DIR] OUT_DIR\n');
    process.exit(2);
  }
  fs.mkdirSync(pos[0], { recursive: true });
  if (parts) merge(parts, path.join(pos[0], 'cells'), order);
  // A snapshot keeps the machines' order beside its cells.
  if (order.length === 0 && cellsDir && fs.existsSync(path.join(cellsDir, 'order.txt'))) {
    order = readOrder(path.join(cellsDir, 'order.txt'));
  }
  const freshCells = cellsDir || path.join(pos[0], 'cells');
  if (refresh) {
    refreshSnapshot(refresh, freshCells, order);
    process.stdout.write(`${refresh}: the snapshot of ${freshCells}\n`);
  }
  if (check) {
    const problems = checkSnapshot(check, freshCells);
    if (problems.length) {
      process.stderr.write(problems.join('\n') + '\n' + `${problems.length} differences from ${check}; ` +
        'if the machines changed, ./peers.sh --refresh writes the snapshot again\n');
      process.exitCode = 1;
    }
  }
  const r = build(pos[0], order, cellsDir);
  process.stdout.write(`${path.join(pos[0], 'REPORT.md')}: ${r.machines} machines, ${r.cells} runs, ` +
    `${r.crashes} emulator crashes, ${r.failed} not as expected\n`);
}
