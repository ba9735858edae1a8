'use strict';
// The compatibility report: first one table, machine by behaviour, read
// from the program rows (compat.js); then what the six programs printed on
// each peer machine, one table per program, one column per machine.
//
//   node report.js [--merge PARTS_DIR [--order FILE]] [--cells CELLS_DIR] OUT_DIR
//
// Reads every <machine>.jsonl in CELLS_DIR (default OUT_DIR/cells; format:
// README.md beside this file) and writes OUT_DIR/REPORT.md,
// OUT_DIR/report.html and, for each program row, OUT_DIR/rows/<row>.html:
// what each machine printed beside what the simulated PC wired as a real AT
// printed for the same commands, the lines that differ marked. --merge first
// joins PARTS_DIR/<machine>/*.jsonl (one file per session, as the peer tests
// leave them) into OUT_DIR/cells/<machine>.jsonl.

const fs = require('fs');
const path = require('path');
const { BEHAVIOURS, summarize, rowAnchor, rowDiffers } = require('./compat');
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
  let text = c.hangs ? '(never returns: a time limit ended the machine)'
    : c.stdout === null || c.stdout === undefined ? '(no output)' : c.stdout.replace(/\r\n$/, '');
  if (c.stderr) text += '\n[standard error]\n' + c.stderr.replace(/\r\n$/, '');
  if (c.exitCode !== 0 && c.exitCode !== undefined && !c.hangs) text += `\n[exit code ${c.exitCode}]`;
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
  if (c.note) text += `\n[${c.note}]`;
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
  const evidenceOf = [];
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
    'from a real AT\'s (the 8042 and port 92h gates ORed, as real chipsets do); follow it to the row\'s output beside a real AT\'s, or see the notes under the table.',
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
        if (!evidenceOf[n] && v.evidence) evidenceOf[n] = v.evidence;
        mark = ` ⚠${n}`;
      }
      const note = v.note ? ` (${v.note})` : '';
      const links = v.from.map((a, i) => `[${i + 1}](#${a})`).join(' ');
      mdCells.push(mdText(v.text + note) + mark + (links ? ` ${links}` : ''));
      // Each link goes to the row's view: what the machine printed beside
      // what a real AT printed; the mark to the run that differs.
      const hlinks = v.from.map((a, i) => {
        const c = (v.cells || []).find((x) => rowAnchor(x.program, x.session || '', x.args || '') === a);
        const where = esc(c ? `${rowLabel(c)} on ${c.machine}` : a);
        return `<a href="${rowHref(a, c)}" title="${where}" aria-label="row ${i + 1}: ${where}">${i + 1}</a>`;
      }).join(' ');
      const e = v.evidence;
      const markHtml = v.differs ? ` <a class="mark" href="${e ? rowHref(rowAnchor(e.program, e.session || '', e.args || ''), e) : '#differs'}"` +
        ` title="${esc(v.differs)}" aria-label="&#9888;${n}: ${esc(v.differs)}; the row beside a real AT's">&#9888;${n}</a>` : '';
      htmlCells.push(`<td${v.differs ? ' class="differs"' : ''}>${esc(v.text)}` +
        (v.note ? ` <small>(${esc(v.note)})</small>` : '') + markHtml +
        (hlinks ? ` <small>rows: ${hlinks}</small>` : '') + '</td>');
    }
    const name = `${g.title} (${g.columns.join(', ')})`;
    md.push(`| ${mdText(name)} | ${mdCells.join(' | ')} |`);
    html.push(`<tr><th>${esc(g.title)}<br><small>${esc(g.columns.join(', '))}</small></th>${htmlCells.join('')}</tr>`);
  }
  html.push('</table></div>');
  if (differs.length) {
    md.push('');
    html.push('<p class="note" id="differs">');
    differs.forEach((d, i) => md.push(`⚠${i + 1}. ${d}`));
    html.push(differs.map((d, i) => {
      const e = evidenceOf[i + 1];
      const mark = e ? `<a href="${rowHref(rowAnchor(e.program, e.session || '', e.args || ''), e)}">&#9888;${i + 1}</a>` : `&#9888;${i + 1}`;
      return `${mark}. ${esc(d)}`;
    }).join('<br>'));
    html.push('</p>');
  }
  md.push('');
  return { md, html, groups };
}

// A row's view, and the place of one machine's runs in it.
const rowHref = (id, c) => `rows/${id}.html${c ? `#m-${c.machine}` : ''}`;
const commandOf = (c) => [c.program, c.args].filter(Boolean).join(' ');
const rowLabel = (c) => commandOf(c) + (c.session ? ` (session: ${c.session})` : '');

// The lines of two outputs that are not in their longest common run of
// lines: [marked in a, marked in b].
function differingLines(a, b) {
  const n = a.length;
  const m = b.length;
  const len = Array.from({ length: n + 1 }, () => new Array(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) len[i][j] = a[i] === b[j] ? len[i + 1][j + 1] + 1 : Math.max(len[i + 1][j], len[i][j + 1]);
  }
  const inA = new Array(n).fill(true);
  const inB = new Array(m).fill(true);
  for (let i = 0, j = 0; i < n && j < m;) {
    if (a[i] === b[j]) {
      inA[i++] = false;
      inB[j++] = false;
    } else if (len[i + 1][j] >= len[i][j + 1]) {
      i++;
    } else {
      j++;
    }
  }
  return [inA, inB];
}

const ROW_STYLE = 'body{font-family:sans-serif;margin:0 auto;max-width:1400px;padding:0 1em 2em;line-height:1.4}' +
  'nav{border-bottom:1px solid #999;padding:.6em 0}nav a{margin-right:.9em;display:inline-block}' +
  'section{border-top:1px solid #ccc;margin-top:1em}.pair{display:flex;flex-wrap:wrap;gap:1em}' +
  '.pair>div{flex:1 1 30em;min-width:0}pre{background:#f4f4f4;border:1px solid #ccc;padding:4px;margin:0;' +
  'font-size:12px;overflow-x:auto}mark{background:#ffd54f}h3{font-size:1em;margin:.5em 0 .2em}' +
  '.differs{background:#fff3cd;padding:.2em .4em}';

// One row of a program table: for each machine, the commands of its session
// up to this one, what it printed and what a real AT printed.
function rowPage(id, row, machines, cells, esc, opts) {
  const first = Object.values(row.byMachine)[0][0];
  const title = `${commandOf(first) || first.program}${row.session ? ` in the session "${row.session}"` : ''}`;
  const out = ['<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    opts.site ? '<link rel="icon" href="../favicon.ico">' : '',
    `<title>${esc(title)}: each machine beside a real AT</title><style>${ROW_STYLE}</style></head><body>`,
    `<nav><a href="../report.html#${id}">Back to this row in the compatibility report</a>` +
      (opts.site ? `<a href="../${opts.site}">The DOS prompt of the A20 toolkit</a>` : '') + '</nav>',
    `<main><h1>${esc(title)}</h1>`,
    '<p>Each machine ran the commands listed, one after the other on one fresh machine' +
      (row.session ? ', its state carrying over' : '') + '. Beside its output: what the simulated PC printed for the ' +
      'same commands, wired as a real AT (the 8042 and port 92h gates ORed, the memory wrapping, a driver that ' +
      'looks at the line after switching it). <mark>Marked</mark> lines differ.</p>'];
  for (const m of machines) {
    const list = row.byMachine[m.id];
    if (!list) continue;
    out.push(`<section id="m-${esc(m.id)}"><h2>${esc(m.id)}: ${esc(m.title)}</h2>`);
    list.forEach((c, k) => {
      const session = cells.filter((x) => x.machine === c.machine && (x.session || '') === (c.session || '') && c.session);
      const before = session.slice(0, session.indexOf(c)).map(commandOf);
      out.push(`<p>${list.length > 1 ? `Run ${k + 1}. ` : ''}Commands before it on this machine: ` +
        `${before.length ? esc(before.join(', ')) : c.session ? 'none (a fresh machine)'
          : 'none (a row of its own: a fresh machine, or one shared with the rows that switch nothing)'}.</p>`);
      if (c.differs) out.push(`<p class="differs">&#9888; ${esc(c.differs)}</p>`);
      const mine = (c.stdout === null || c.stdout === undefined ? '(no output)' : c.stdout.replace(/\r\n$/, '')).split('\r\n');
      const real = c.realStdout === null || c.realStdout === undefined ? null : c.realStdout.replace(/\r\n$/, '').split('\r\n');
      const [markA, markB] = real ? differingLines(mine, real) : [mine.map(() => false), []];
      const pre = (lines, marks) => '<pre>' + lines.map((l, i) => (marks[i] ? `<mark>${esc(l) || ' '}</mark>` : esc(l))).join('\n') + '</pre>';
      out.push('<div class="pair">',
        `<div><h3>${esc(m.id)} printed${rowDiffers(c) ? ' (differs)' : ''}</h3>${pre(mine, markA)}</div>`,
        real ? `<div><h3>a real AT printed</h3>${pre(real, markB)}</div>`
          : '<div><h3>a real AT</h3><p>No run of the simulated PC for this row (it cannot be wired as this machine): the ' +
            'sentence above is the row\'s own.</p></div>',
        '</div>');
    });
    out.push('</section>');
  }
  out.push('</main></body></html>');
  return out.filter(Boolean).join('\n') + '\n';
}

function build(peersDir, order = [], cellsDir = undefined, opts = {}) {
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
  html.push('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    ...(opts.site ? ['<link rel="icon" href="favicon.ico">'] : []),
    '<title>A20 toolkit on peer machines</title>',
    '<style>body{font-family:sans-serif;margin:1em}table{border-collapse:separate;border-spacing:0;margin-bottom:1em}',
    'td,th{border:1px solid #999;padding:4px;vertical-align:top;text-align:left;background:#fff}pre{margin:0;font-size:11px}',
    'td.differs{background:#fff3cd}td.fail{background:#f8d7da}.note{font-size:13px}a.mark{font-weight:bold}',
    // The wide tables scroll in a box of their own, their first row and
    // column kept in sight.
    'div.wide{max-width:100%;overflow:auto;max-height:85vh;margin-bottom:1em}',
    'div.wide tr:first-child th{position:sticky;top:0;background:#e9ecef;z-index:2}',
    'div.wide tr th:first-child{position:sticky;left:0;background:#f8f9fa;z-index:1}',
    'div.wide tr:first-child th:first-child{z-index:3}',
    'table.compat{font-size:13px}table.compat td,table.compat th{max-width:14em}',
    'tr:target th{background:#cfe2ff}nav a{margin-right:.9em;display:inline-block}</style></head><body>',
    ...(opts.site ? ['<nav><a href="index.html">The DOS prompt of the A20 toolkit</a>' +
      '<a href="A20TOOLS.html">The toolkit\'s manual</a></nav>'] : []),
    '<main>',
    '<h1>A20 toolkit on peer machines</h1>',
    '<p>What the six programs printed on machines this project did not write. First the compatibility table, machine',
    'by behaviour, read from the program rows; then one table per program, one column per machine. A cell marked',
    '&#9888; shows a behaviour that differs from a real AT\'s; the note under the table says how.',
    'Rows named by a session ran one after the other in one session, the state carrying over.</p>');
  html.push(...compat.html);
  html.push('<h2>Machines</h2>',
    '<div class="wide"><table><tr><th>machine</th><th>what it is</th><th>runs</th><th>crashes</th><th>not as expected</th></tr>');
  for (const m of machines) {
    const mine = cells.filter((c) => c.machine === m.id);
    const n = mine.reduce((k, c) => k + (c.crashes || 0), 0);
    const bad = mine.filter((c) => c.result === 'fail' || c.result === 'crash').length;
    md.push(`| ${m.id} | ${m.title} | ${mine.length} | ${n} | ${bad} |`);
    html.push(`<tr><td>${esc(m.id)}</td><td>${esc(m.title)}</td><td>${mine.length}</td><td>${n}</td><td>${bad}</td></tr>`);
  }
  html.push('</table></div>');
  md.push('', `Program runs: ${cells.length}; emulator crashes (each retried once): ${crashes}; runs not as expected: ${failed.length}.`, '');
  html.push(`<p>Program runs: ${cells.length}; emulator crashes (each retried once): ${crashes}; runs not as expected: ${failed.length}.</p>`);

  const rowPages = [];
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
        const id = rowAnchor(program, r.session, r.args);
        const head = (p) => {
          if (!p.head) return '';
          // The mark goes to the row's view: this machine's output beside a real AT's.
          const text = esc(p.head).replace(/⚠ \[([0-9]+)\]/, (all) => `<a class="mark" href="${rowHref(id, p.c)}">${all}</a>`);
          return `<b>${text}</b>`;
        };
        htmlCells.push(`<td${cls ? ` class="${cls}"` : ''}>` +
          parts.map((p) => head(p) + `<pre>${esc(p.text)}</pre>`).join('<hr>') + '</td>');
      }
      const id = rowAnchor(program, r.session, r.args);
      md.push(`| <a id="${id}"></a>${label.replace(/\|/g, '\\|')} | ${mdCells.join(' | ')} |`);
      html.push(`<tr id="${id}"><th>${esc(label)}<br><small><a href="rows/${id}.html">each machine beside a real AT</a></small>` +
        `</th>${htmlCells.join('')}</tr>`);
      rowPages.push([id, r]);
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
  html.push('</main></body></html>');
  fs.writeFileSync(path.join(peersDir, 'REPORT.md'), md.join('\n') + '\n');
  fs.writeFileSync(path.join(peersDir, 'report.html'), html.join('\n') + '\n');
  const rowsDir = path.join(peersDir, 'rows');
  fs.rmSync(rowsDir, { recursive: true, force: true });
  fs.mkdirSync(rowsDir, { recursive: true });
  for (const [id, r] of rowPages) fs.writeFileSync(path.join(rowsDir, `${id}.html`), rowPage(id, r, machines, cells, esc, opts));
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
    differs: text(c.differs), result: c.result, end: comparableEnd(c.end), hangs: Boolean(c.hangs),
    note: c.note || '' });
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
