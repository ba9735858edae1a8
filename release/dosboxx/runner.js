'use strict';
// Runs DOS command lines in one DOSBox-X session (npm package "emulators",
// WebAssembly, headless in Node) and hands back what each one printed.
//
// Handle 1 comes from the emulator's console stream: redirecting it to a file
// crashes the wasm now and then at the program's exit, the stream does not.
// Handle 2 never reaches that stream, so SCRDUMP.COM (scrdump.asm) clears the
// screen before each command and dumps it after: the dump holds both handles
// in the order they were written, and what is not handle 1 there is handle 2.
//
// With a probe (KBDPROBE.COM, kbdprobe.asm), it runs after each command's
// dump and its line goes with that command's result: the keys waiting in
// the BIOS buffer after the program, and after the last one whether the
// 8042 takes command 60h.
//
// Every attempt runs in a child process of its own, so a wasm that dies takes
// nothing else with it. A crash is retried once; the result counts it.

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

// The npm package: in $A20_NODE_MODULES (the build installs it there with
// npm ci), else beside this file.
const MODULES = path.resolve(process.env.A20_NODE_MODULES || path.join(__dirname, 'node_modules'));
const DIST = path.join(MODULES, 'emulators', 'dist');
const MARK = '@@A20:';

// The quiet, fixed machine every session starts from; a machine of the
// matrix changes only what it names.
const BASE_CONF = {
  sdl: { autolock: 'false' },
  dosbox: { machine: 'svga_s3', memsize: '16' },
  cpu: { core: 'normal', cputype: 'auto', cycles: 'fixed 20000' },
  mixer: { nosound: 'true' },
  sblaster: { sbtype: 'none' },
  speaker: { pcspeaker: 'false' },
  dos: { xms: 'true', ems: 'false', umb: 'false', keyboardlayout: 'none' },
};

function confText(settings) {
  const merged = {};
  for (const [section, keys] of Object.entries(BASE_CONF)) merged[section] = { ...keys };
  for (const [key, value] of Object.entries(settings || {})) {
    const dot = key.indexOf('.');
    if (dot < 1) throw new Error(`setting "${key}" is not SECTION.KEY`);
    const section = key.slice(0, dot);
    (merged[section] = merged[section] || {})[key.slice(dot + 1)] = String(value);
  }
  let text = '';
  for (const [section, keys] of Object.entries(merged)) {
    text += `[${section}]\n`;
    for (const [key, value] of Object.entries(keys)) text += `${key}=${value}\n`;
  }
  return text + '[autoexec]\nmount c .\nc:\nRUN.BAT\n';
}

// A command goes into a batch file: nothing the batch language or the
// redirection would take for its own, nothing a command tail cannot hold.
function checkCommand(command) {
  if (typeof command !== 'string' || command.trim() === '' || /[%<>|\x00-\x1f\x7f]/.test(command)) {
    throw new Error(`command not usable in a batch file: ${JSON.stringify(command)}`);
  }
  if (command.length > 120) throw new Error(`command too long: ${command}`);
}

function batchFile(commands, screen, probe = false) {
  const lines = ['@ECHO OFF'];
  commands.forEach((command, i) => {
    const n = i + 1;
    if (screen) lines.push('SCRDUMP /C');
    lines.push(`ECHO ${MARK}B:${n}@@`);
    lines.push(command);
    // The shell has no %ERRORLEVEL%: IF ERRORLEVEL n holds for every code
    // >= n, so an ascending ladder of SETs leaves the exact code in RC.
    lines.push('SET RC=0');
    lines.push(`IF ERRORLEVEL 1 GOTO NZ${n}`);
    lines.push(`GOTO RC${n}`);
    lines.push(`:NZ${n}`);
    for (let c = 1; c < 256; c++) lines.push(`IF ERRORLEVEL ${c} SET RC=${c}`);
    lines.push(`:RC${n}`);
    lines.push(`ECHO ${MARK}R:${n}:%RC%@@`);
    if (screen) {
      lines.push(`ECHO ${MARK}S:${n}@@`);
      lines.push('SCRDUMP');
      lines.push(`ECHO ${MARK}E:${n}@@`);
    }
    if (probe) {
      lines.push(`ECHO ${MARK}K:${n}@@`);
      lines.push(n === commands.length ? 'KBDPROBE /8' : 'KBDPROBE');
      lines.push(`ECHO ${MARK}L:${n}@@`);
    }
  });
  lines.push(`ECHO ${MARK}DONE@@`);
  return lines.join('\r\n') + '\r\n';
}

// Lines of the screen that are not, in order, lines of handle 1.
function screenOnly(screen, stdout) {
  const out = stdout.split('\r\n');
  let at = 0;
  const rest = [];
  for (const line of screen.split('\r\n')) {
    if (line === '') continue;
    const found = out.findIndex((l, i) => i >= at && l.replace(/ +$/, '') === line);
    if (found >= 0) at = found + 1;
    else rest.push(line);
  }
  return rest.map((l) => l + '\r\n').join('');
}

// Cuts the console stream into what each command wrote.
function parseStream(stream, count, screen) {
  const results = [];
  let done = stream.includes(`${MARK}DONE@@\r\n`);
  for (let n = 1; n <= count; n++) {
    const begin = `${MARK}B:${n}@@\r\n`;
    const b = stream.indexOf(begin);
    if (b < 0) break;
    const from = b + begin.length;
    // A program whose output ends without a line end leaves the marker's
    // echo on its last line.
    const r = stream.slice(from).search(new RegExp(`${MARK}R:${n}:(\\d*)@@\\r\\n`));
    const result = { stdout: null, exitCode: null, screen: null, stderr: null, probe: null };
    results.push(result);
    if (r < 0) {
      result.partial = stream.slice(from);
      break;
    }
    const m = stream.slice(from + r).match(new RegExp(`^${MARK}R:${n}:(\\d*)@@\\r\\n`));
    result.stdout = stream.slice(from, from + r);
    result.exitCode = m[1] === '' ? null : Number(m[1]);
    if (screen) {
      const s = stream.indexOf(`${MARK}S:${n}@@\r\n`, from);
      const e = stream.indexOf(`${MARK}E:${n}@@\r\n`, from);
      if (s >= 0 && e > s) {
        const dump = stream.slice(s + `${MARK}S:${n}@@\r\n`.length, e);
        // The markers' own echoes are on the screen too.
        result.screen = dump.split('\r\n')
          .filter((l) => !l.startsWith(MARK))
          .map((l) => (l.includes(MARK) ? l.slice(0, l.indexOf(MARK)) : l))
          .join('\r\n');
        result.stderr = screenOnly(result.screen, result.stdout);
      }
    }
    const k = stream.indexOf(`${MARK}K:${n}@@\r\n`, from);
    const l = stream.indexOf(`${MARK}L:${n}@@\r\n`, from);
    if (k >= 0 && l > k) result.probe = stream.slice(k + `${MARK}K:${n}@@\r\n`.length, l);
  }
  if (results.length < count) done = false;
  return { results, done };
}

function ownBuffer(bytes) {
  // Each file needs an ArrayBuffer of its own: a small Node Buffer is a view
  // into a shared pool, and the emulator takes the whole pool.
  const copy = new Uint8Array(bytes.length);
  copy.set(bytes);
  return copy;
}

// ---- the child: one attempt ------------------------------------------------

async function childMain(specFile) {
  const spec = JSON.parse(fs.readFileSync(specFile, 'utf8'));
  const report = (obj) => {
    fs.writeFileSync(spec.resultFile, JSON.stringify(obj));
    process.exit(0);
  };
  let stream = '';
  const errors = [];
  const crash = (why) => report({ crashed: true, why, stream, errors });
  process.on('uncaughtException', (e) => crash(String(e && e.stack ? e.stack : e)));
  process.on('unhandledRejection', (e) => crash(String(e && e.stack ? e.stack : e)));

  try {
    require(path.join(MODULES, 'emulators'));
  } catch (e) {
    // Not the emulator going down: the package is missing.
    report({ crashed: false, setupError: `npm package emulators not found in ${MODULES}: ${e.message}`, stream, errors });
  }
  const emulators = global.emulators;
  emulators.pathPrefix = DIST + '/';

  const init = [spec.conf];
  for (const f of spec.files) init.push({ path: f.name, contents: ownBuffer(fs.readFileSync(f.from)) });
  init.push({ path: 'RUN.BAT', contents: ownBuffer(Buffer.from(spec.batch, 'latin1')) });

  const backend = spec.backend === 'dosbox' ? 'dosboxNode' : 'dosboxXNode';
  const ci = await emulators[backend](init);
  ci.events().onStdout((m) => { stream += m; });
  ci.events().onMessage((type, ...args) => {
    const text = args.map(String).join(' ');
    if (type === 'error') {
      errors.push(text);
      if (/panic|RuntimeError|abort/i.test(text)) crash(text);
    }
  });
  const started = Date.now();
  const endMark = `${MARK}DONE@@\r\n`;
  await new Promise((resolve) => {
    const timer = setInterval(() => {
      if (stream.includes(endMark) || Date.now() - started > spec.timeoutMs) {
        clearInterval(timer);
        resolve();
      }
    }, 20);
  });
  const timedOut = !stream.includes(endMark);
  const ms = Date.now() - started;
  // exit() may never answer on a machine in a bad state; the result is
  // written either way.
  await Promise.race([ci.exit().catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
  report({ crashed: false, timedOut, stream, errors, ms });
}

// ---- the parent: attempts and retry ----------------------------------------

function attempt(spec) {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'dosboxx.'));
  try {
    const specFile = path.join(dir, 'spec.json');
    const resultFile = path.join(dir, 'result.json');
    fs.writeFileSync(specFile, JSON.stringify({ ...spec, resultFile }));
    const child = childProcess.spawnSync(process.execPath, [spec.childScript || __filename, '--child', specFile], {
      cwd: __dirname,
      env: { ...process.env, A20_NODE_MODULES: MODULES },
      encoding: 'utf8',
      timeout: spec.timeoutMs + 30000,
      killSignal: 'SIGKILL',
    });
    let result = null;
    try { result = JSON.parse(fs.readFileSync(resultFile, 'utf8')); } catch (e) { result = null; }
    if (!result) {
      // The child died without a word: that is the emulator going down.
      return {
        crashed: true,
        why: `child ended (status ${child.status}, signal ${child.signal}): ${(child.stderr || '').slice(-400)}`,
        stream: '',
        errors: [],
      };
    }
    return result;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// options: { settings: {"dos.hma": "false", ...} | conf: text, files: [{name, from}],
//            commands: [...], screen: true, probe: KBDPROBE.COM's path, timeoutMs,
//            backend: "dosboxx"|"dosbox", retries: 1 }
// result: { results: [{command, stdout, exitCode, screen, stderr, probe, crashes}],
//           crashes, crashLog: [why...], complete, timedOut, ms }
function runSession(options) {
  const commands = options.commands;
  commands.forEach(checkCommand);
  const screen = options.screen !== false;
  const files = (options.files || []).map((f) => ({ ...f }));
  if (screen) files.push({ name: 'SCRDUMP.COM', from: options.scrdump || process.env.A20_SCRDUMP });
  if (options.probe) files.push({ name: 'KBDPROBE.COM', from: options.probe });
  for (const f of files) {
    if (!f.from || !fs.existsSync(f.from)) throw new Error(`missing file for ${f.name}: ${f.from}`);
    f.from = path.resolve(f.from);
  }
  const spec = {
    conf: options.conf || confText(options.settings),
    files,
    batch: batchFile(commands, screen, Boolean(options.probe)),
    timeoutMs: options.timeoutMs || 60000,
    backend: options.backend || 'dosboxx',
    // The runner's own tests put a stand-in for the emulator here.
    childScript: options.childScript,
    childData: options.childData,
  };
  const retries = options.retries === undefined ? 1 : options.retries;
  const crashLog = [];
  const crashAt = new Array(commands.length).fill(0);
  let last = null;
  for (let i = 0; i <= retries; i++) {
    const started = Date.now();
    const raw = attempt(spec);
    const parsed = parseStream(raw.stream || '', commands.length, screen);
    last = { raw, parsed, ms: Date.now() - started };
    if (raw.setupError) throw new Error(raw.setupError);
    if (!raw.crashed) break;
    // The crash belongs to the command that was running.
    const at = Math.min(Math.max(parsed.results.length - 1, 0), commands.length - 1);
    crashAt[at] += 1;
    crashLog.push(`${commands[at]}: ${raw.why}`);
  }
  const results = commands.map((command, i) => {
    const r = last.parsed.results[i] || { stdout: null, exitCode: null, screen: null, stderr: null, probe: null };
    return { command, ...r, crashes: crashAt[i] };
  });
  return {
    results,
    crashes: crashLog.length,
    crashLog,
    crashed: !!last.raw.crashed,
    complete: !last.raw.crashed && last.parsed.done,
    timedOut: !!last.raw.timedOut,
    errors: last.raw.errors || [],
    stream: last.raw.stream || '',
    ms: last.ms,
  };
}

module.exports = { runSession, confText, parseStream, screenOnly, batchFile, BASE_CONF };

if (require.main === module) {
  if (process.argv[2] === '--child') {
    childMain(process.argv[3]);
  } else {
    // dosboxx_run: node runner.js [--set SECTION.KEY=VALUE]... [--dosbox] EXE... -- COMMAND...
    const args = process.argv.slice(2);
    const settings = {};
    const files = [];
    let backend = 'dosboxx';
    let i = 0;
    for (; i < args.length && args[i] !== '--'; i++) {
      if (args[i] === '--set') {
        const [k, ...v] = args[++i].split('=');
        settings[k] = v.join('=');
      } else if (args[i] === '--dosbox') {
        backend = 'dosbox';
      } else {
        files.push({ name: path.basename(args[i]).toUpperCase(), from: args[i] });
      }
    }
    const commands = args.slice(i + 1);
    if (commands.length === 0) {
      process.stderr.write('usage: node runner.js [--set SECTION.KEY=VALUE]... [--dosbox] FILE... -- COMMAND...\n');
      process.exit(2);
    }
    const session = runSession({ settings, files, commands, backend });
    process.stdout.write(JSON.stringify(session, null, 1) + '\n');
    process.exit(session.complete ? 0 : 3);
  }
}
