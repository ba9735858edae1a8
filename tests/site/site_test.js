'use strict';
// The web site (dist/site) in Debian's Chromium, driven by puppeteer-core:
// on each emulator the page must start, take commands typed as a person
// types them (Shift held for capitals, ":" and "?", the numpad for digits and
// "/"), and show on its console stream exactly what the program prints in
// the peer rows. The commands the first page suggests, typed on the
// emulator it starts, must print every line a real AT prints. A phone
// (390x844) must get a line typed into the command field run, and no page
// may scroll sideways there. A command that stops the emulator must be
// said so, and "New machine" must end its worker. Every request must stay
// on the local server, each file fetched once, none missing.
//
//   node site_test.js SITE_DIR OUT_DIR
//
// Screenshots go to OUT_DIR: each command's screen, the first page at 1280
// and 390 px wide, the compatibility report and a row's view of it. The
// browser: $A20_CHROMIUM, else chromium on PATH. puppeteer-core comes from
// $A20_NODE_MODULES (the build's npm ci).

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const server = require('./server');
const { expected, session, suggested, mismatch, SUGGESTED } = require('./expected');

const MODULES = path.resolve(process.env.A20_NODE_MODULES || path.join(__dirname, 'node_modules'));
const puppeteer = require(path.join(MODULES, 'puppeteer-core'));

// The machines the test starts, each a list of what is typed on it, and
// how: "shift" types capitals and symbols with Shift held; "numpad" takes
// digits and "/" from the numpad. Every program's output is held against
// its peer row; "C:" only against the shell's echo.
const SESSIONS = [
  [{ command: 'TALMORE', keys: 'shift' }],
  [{ command: 'KESTRIN E', keys: 'shift' }],
  // From drive C:, which holds the floppy's files.
  [{ command: 'C:', keys: 'shift', output: false }, { command: 'DORVANT E', keys: 'shift' }],
  [{ command: 'A20SCAN /I', keys: 'numpad' }],
  // A peer session of two programs on one machine, the state carrying over
  // as the page says it does.
  { peerSession: 'x-talmore-dorvant', keys: 'shift' },
];
const BACKENDS = ['dosbox', 'dosboxx'];
const START_MS = 60000;
const OUTPUT_MS = 30000;
const QUIET_MS = 500;

// Debian's /usr/bin/chromium is a launcher script that gives the browser
// Google's API keys (and with them sign-in and update requests to Google):
// the browser it starts, /usr/lib/chromium/chromium, is taken instead.
function chromium() {
  if (process.env.A20_CHROMIUM) return process.env.A20_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const r = childProcess.spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    const found = r.status === 0 ? r.stdout.trim() : '';
    if (!found) continue;
    const head = fs.readFileSync(found).subarray(0, 2).toString('latin1');
    const real = path.join('/usr/lib', name, name);
    return head === '#!' && fs.existsSync(real) ? real : found;
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh installs it; or set A20_CHROMIUM)');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A numpad digit with NumLock on, as a keyboard sends it (puppeteer's own
// numpad keys come with NumLock off: Numpad2 is ArrowDown).
async function numpadDigit(page, digit) {
  const cdp = await page.createCDPSession();
  const key = { key: digit, code: `Numpad${digit}`, windowsVirtualKeyCode: 96 + Number(digit), isKeypad: true };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: digit, unmodifiedText: digit, ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  await cdp.detach();
}

// Types text into the focused page as keys on a US keyboard.
async function type(page, text, mode) {
  const k = page.keyboard;
  const SYMBOLS = { ' ': ['Space', false], '/': ['Slash', false], ':': ['Semicolon', true], '?': ['Slash', true],
    '.': ['Period', false], '|': ['Backslash', true] };
  for (const c of text) {
    let key;
    let shift = false;
    if (mode === 'numpad' && /[0-9]/.test(c)) {
      await numpadDigit(page, c);
      continue;
    }
    if (c === '\b') {
      await k.press('Backspace');
      continue;
    }
    if (mode === 'numpad' && c === '/') key = 'NumpadDivide';
    else if (/[A-Z]/.test(c)) [key, shift] = [`Key${c}`, true];
    else if (/[a-z]/.test(c)) key = `Key${c.toUpperCase()}`;
    else if (/[0-9]/.test(c)) key = `Digit${c}`;
    else if (SYMBOLS[c]) [key, shift] = SYMBOLS[c];
    else throw new Error(`no key for ${JSON.stringify(c)}`);
    if (shift) await k.down('Shift');
    await k.press(key);
    if (shift) await k.up('Shift');
  }
  await k.press('Enter');
}

const site = (page, expr) => page.evaluate(expr);

// The shell's line for a command: the prompt it wrote, then what was typed.
const echoes = (line, command) => /^[A-Z]:\\>/.test(line) && line.slice(4) === command;

async function waitStarted(page, generation) {
  const deadline = Date.now() + START_MS;
  for (;;) {
    const s = await site(page, () => ({ ms: window.a20site.firstPromptMs, error: window.a20site.error,
      generation: window.a20site.generation }));
    if (s.error) throw new Error(`the emulator did not start: ${s.error}`);
    if (s.generation >= generation && s.ms !== null) return s.ms;
    if (Date.now() > deadline) throw new Error(`no prompt after ${START_MS / 1000} s`);
    await sleep(50);
  }
}

// Types a command and hands back the echo of its line and what came after
// it on the console stream, once at least `lines` lines are there and the
// stream has been quiet for a while.
async function run(page, command, mode, lines) {
  const mark = await site(page, () => window.a20site.stdout.length);
  if (mode === 'field') {
    // The command field, as on a phone: a tap, the line, the keyboard's Enter.
    await page.tap('#command');
    await page.type('#command', command);
    await page.keyboard.press('Enter');
  } else {
    await page.focus('#screen');
    // Esc first where the page says so: it clears the keys DOSBox's 8042
    // left on the DOS line.
    if (mode.endsWith('+esc')) await page.keyboard.press('Escape');
    await type(page, command, mode.replace('+esc', ''));
  }
  const deadline = Date.now() + OUTPUT_MS;
  let last = null;
  let since = Date.now();
  for (;;) {
    let text = await page.evaluate((m) => window.a20site.stdout.slice(m), mark);
    if (text !== last) {
      last = text;
      since = Date.now();
    }
    let end = text.indexOf('\r\n');
    // After Esc the shell writes "\" and goes on on the next line (what was
    // on the DOS line stays before it): the command is on that line.
    let escaped = '';
    if (mode.endsWith('+esc') && end >= 0 && text.slice(0, end).endsWith('\\')) {
      escaped = text.slice(0, end);
      text = text.slice(end + 2);
      end = text.indexOf('\r\n');
    }
    const output = end < 0 ? '' : text.slice(end + 2);
    // The shell ends a program's output with an empty line before its prompt.
    const have = output.split('\r\n').length - 2;
    if ((have >= lines && Date.now() - since >= QUIET_MS) || Date.now() > deadline) {
      const line = end < 0 ? text : text.slice(0, end);
      return { echo: escaped ? escaped.slice(0, 4) + line : line, escaped,
        output: output.endsWith('\r\n\r\n') ? output.slice(0, -2) : output };
    }
    await sleep(50);
  }
}

// Pages that may not scroll sideways on a phone, and must name their language.
const PAGES = ['index.html', 'A20TOOLS.html', 'DORVANT.html', 'A20SCAN.html', 'report.html'];

// The paths asked for more than once since `from` (an index into served).
function fetchedTwice(local, from) {
  const seen = new Map();
  for (const x of local.served.slice(from)) seen.set(x.path, (seen.get(x.path) || 0) + 1);
  return [...seen].filter(([, n]) => n > 1).map(([p, n]) => `${p} (${n} times)`);
}

async function waitFor(page, fn, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const v = await page.evaluate(fn);
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`${what}: not after ${ms / 1000} s`);
    await sleep(100);
  }
}

// Types each step and holds its output: against the machine's captured
// row, and where `real` is given against the real AT's lines too.
async function runSteps(page, steps, label, outDir, failures, shots = true) {
  for (const step of steps) {
    const what = `${label}: ${step.command}`;
    const r = await run(page, step.command, step.keys, step.want ? step.want.length : 0);
    // A key left on the DOS line would show in the shell's echo ("1A20SCAN",
    // then "Illegal command").
    if (!echoes(r.echo, step.command)) {
      failures.push(`${what}: typed ${JSON.stringify(step.command)}, the shell echoed ${JSON.stringify(r.echo)}`);
      return false;
    }
    if (/Illegal command/i.test(r.output)) failures.push(`${what}: "Illegal command" after it: ${JSON.stringify(r.output)}`);
    // What Esc cleared from the DOS line: keys an earlier program left.
    if (r.escaped && r.escaped.length > 5) process.stdout.write(`note ${what}: Esc cleared ${JSON.stringify(r.escaped.slice(4, -1))} from the DOS line\n`);
    if (!step.want) continue;
    if (shots) {
      const shot = path.join(outDir, `${label.replace(/[^A-Za-z0-9]+/g, '_')}-${step.command.replace(/[^A-Za-z0-9]+/g, '_')}.png`);
      await (await page.$('#screen')).screenshot({ path: shot });
    }
    const problem = mismatch(r.output, step.want, 'standard output');
    const realProblem = step.real ? mismatch(r.output, step.real, 'against a real AT') : null;
    if (problem) failures.push(`${what}: ${problem}`);
    if (realProblem) failures.push(`${what}: ${realProblem}`);
    if (!problem && !realProblem) {
      process.stdout.write(`ok   ${what} (${step.want.length} lines${step.real ? ', each a real AT\'s' : ''})\n`);
    }
    if (step.compare && !step.real) {
      const p = mismatch(r.output, step.compare, 'against a real AT');
      process.stdout.write(p ? `note ${what}: not as a real AT: ${p.split('\n')[0]}\n` : `note ${what}: as a real AT\n`);
    }
  }
  return true;
}

async function main() {
  const [siteDir, outDir] = process.argv.slice(2);
  if (!siteDir || !outDir) {
    process.stderr.write('usage: node site_test.js SITE_DIR OUT_DIR\n');
    return 2;
  }
  if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
    process.stdout.write(`${siteDir}/index.html is missing: scripts/release.sh writes the site\n`);
    return 1;
  }
  fs.mkdirSync(outDir, { recursive: true });
  const local = await server.start(siteDir);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'a20site-chromium.'));
  const failures = [];
  const timings = [];
  const asked = [];  // what the page and its workers ask for (the emulators run in a worker)
  let browser = null;
  try {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`,
      '--disable-features=NetworkTimeServiceQuerying,OptimizationHints,MediaRouter,Translate,AutofillServerCommunication',
      '--disable-client-side-phishing-detection', '--no-pings', '--disable-domain-reliability', '--disable-default-apps',
      '--disable-extensions', '--disable-breakpad', '--no-default-browser-check',
      // Pages from the disk may read the disk: only for the file:// check.
      '--allow-file-access-from-files',
      // Everything not for 127.0.0.1 goes to the local server as a proxy
      // request, where it is refused and counted.
      `--proxy-server=http://127.0.0.1:${local.port}`];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: chromium(), headless: true, args, userDataDir: profile,
      // No Google services: without keys the browser does not try them.
      env: { ...process.env, GOOGLE_API_KEY: 'no', GOOGLE_DEFAULT_CLIENT_ID: 'no', GOOGLE_DEFAULT_CLIENT_SECRET: 'no' },
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 900 });
    await page.setRequestInterception(true);
    const local200 = (url) => url.startsWith(local.origin + '/') || url.startsWith('data:') || url.startsWith('blob:') ||
      url.startsWith('file:');
    page.on('request', (req) => {
      const url = req.url();
      note(url);
      if (local200(url)) req.continue();
      else req.abort();
    });
    const note = (url) => {
      asked.push(url);
      if (!local200(url)) local.outside.push(`${url} (from the page or a worker)`);
    };
    const workers = new Set();
    page.on('workercreated', (worker) => {
      workers.add(worker);
      worker.client.on('Network.requestWillBeSent', (e) => note(e.request.url));
      worker.client.send('Network.enable').catch(() => {});
    });
    page.on('workerdestroyed', (worker) => workers.delete(worker));
    const consoleErrors = [];
    let expectCrash = false;
    page.on('pageerror', (e) => { if (!expectCrash) consoleErrors.push(String(e)); });
    page.on('console', (m) => {
      if (['error', 'warning', 'warn'].includes(m.type())) consoleErrors.push(`console ${m.type()}: ${m.text()}`);
    });

    // ---- the first page, as a first visitor sees it: the emulator it starts
    // by itself and the commands it suggests, in its order, each line a real
    // AT's; the page's own time to the first prompt and the bytes before it.
    {
      await page.setViewport({ width: 1280, height: 800 });
      const from = local.served.length;
      await page.goto(`${local.origin}/index.html`, { waitUntil: 'load' });
      const b = await site(page, () => window.a20site.backend);
      if (b !== SUGGESTED.DEFAULT_BACKEND) failures.push(`the page started ${b}, not ${SUGGESTED.DEFAULT_BACKEND}`);
      const ms = await waitStarted(page, 1);
      if (!await site(page, () => window.a20site.progressShown)) failures.push('no download progress while the emulator loaded');
      const bytes = local.served.slice(from).reduce((n, x) => n + x.bytes, 0);
      process.stdout.write(`first prompt of the page (${b}): ${(ms / 1000).toFixed(2)} s, ${(bytes / 1e6).toFixed(2)} MB served before it\n`);
      await page.screenshot({ path: path.join(outDir, 'first-screen-1280.png') });
      // Above the fold: the suggestions and the backend's quirk beside its choice.
      const fold = await page.evaluate(() => {
        const visible = (e) => e && !e.hidden && e.getBoundingClientRect().bottom <= window.innerHeight;
        return { quirk: visible(document.querySelector(`[data-quirks="${document.getElementById('backend').value}"]`)),
          suggested: visible(document.querySelector('main kbd')) };
      });
      if (!fold.quirk || !fold.suggested) failures.push(`above the fold at 1280x800: ${JSON.stringify(fold)}`);
      const steps = suggested(b).map((x) => ({ command: x.command, keys: 'shift', want: x.stdout, real: x.real }));
      await runSteps(page, steps, `${b} (the page's suggestions)`, outDir, failures);
      // The copy box shows the line as the screen does: a typing error
      // taken back with Backspace is not in it.
      await run(page, 'DORVANX\bT /?', 'shift', 4);
      const copy = await page.$eval('#transcript', (e) => e.textContent);
      if (!copy.includes('A:\\>DORVANT /?\n') || copy.includes('\b')) {
        failures.push(`the copy box does not show the corrected line: ${JSON.stringify(copy.slice(-200))}`);
      }
      // The output went to the live region.
      const said = await page.$eval('#announce', (e) => e.textContent);
      if (!said.includes('A20 Line XMS Local Enable/Disable/Status')) failures.push(`the live region holds ${JSON.stringify(said)}`);
      // F10 leaves the DOS screen for the command field.
      await page.focus('#screen');
      await page.keyboard.press('F10');
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      if (focused !== 'command') failures.push(`F10 in the DOS screen moved the focus to ${JSON.stringify(focused)}`);
      const twice = fetchedTwice(local, from);
      if (twice.length) failures.push(`fetched more than once by one page: ${twice.join(', ')}`);
    }

    // ---- each emulator: commands typed as a person types them, held against
    // the peer rows of the machine it starts as; the suggestions on the other
    // emulator too, with Esc first as its quirk's words say.
    const SESSIONS = [
      [{ command: 'TALMORE', keys: 'shift' }],
      [{ command: 'KESTRIN E', keys: 'shift' }],
      // From drive C:, which holds the floppy's files.
      [{ command: 'C:', keys: 'shift', output: false }, { command: 'DORVANT E', keys: 'shift' }],
      [{ command: 'A20SCAN /I', keys: 'numpad' }],
      // A peer session of two programs on one machine, the state carrying over
      // as the page says it does.
      { peerSession: 'x-talmore-dorvant', keys: 'shift' },
      { suggested: true },
    ];
    for (const backend of Object.keys(SUGGESTED.BACKENDS)) {
      const from = local.served.length;
      await page.goto(`${local.origin}/index.html?backend=${backend}`, { waitUntil: 'load' });
      let generation = 1;
      for (const [i, plan] of SESSIONS.entries()) {
        let steps;
        if (Array.isArray(plan)) {
          steps = plan.map((x) => ({ ...x, want: x.output === false ? null : expected(backend, x.command).stdout }));
        } else if (plan.peerSession) {
          steps = session(backend, plan.peerSession).map((x) => ({ ...x, keys: plan.keys, want: x.stdout }));
        } else {
          if (backend === SUGGESTED.DEFAULT_BACKEND) continue;  // typed above, against a real AT
          steps = suggested(backend).map((x) => ({ command: x.command, keys: 'shift+esc', want: x.stdout, compare: x.real }));
        }
        try {
          if (i > 0) {
            // A fresh machine for each, as each peer session has.
            generation = (await site(page, () => window.a20site.generation)) + 1;
            await page.click('#restart');
          }
          const ms = await waitStarted(page, generation);
          timings.push({ backend, ms });
          if (i === 0) {
            const bytes = local.served.slice(from).reduce((n, x) => n + x.bytes, 0);
            process.stdout.write(`first prompt of ${backend}: ${(ms / 1000).toFixed(2)} s, ${(bytes / 1e6).toFixed(2)} MB served before it\n`);
          }
          await runSteps(page, steps, backend + (plan.peerSession ? ` (session ${plan.peerSession})` : plan.suggested
            ? ' (the page\'s suggestions)' : ''), outDir, failures);
        } catch (e) {
          failures.push(`${backend}: ${steps.map((x) => x.command).join(', ')}: ${e.message}`);
        }
      }
      const twice = fetchedTwice(local, from);
      if (twice.length) failures.push(`${backend}: fetched more than once by one page: ${twice.join(', ')}`);
    }

    // ---- an emulator that stops: DOSBox-X dies when MORE pauses (the page
    // suggests no such command). The page says so; "New machine" ends the
    // dead worker and starts one that works.
    {
      await page.goto(`${local.origin}/index.html?backend=dosboxx`, { waitUntil: 'load' });
      await waitStarted(page, 1);
      const before = [...workers];
      expectCrash = true;
      await page.focus('#screen');
      await type(page, 'TYPE A20TOOLS.TXT | MORE', 'shift');
      try {
        const why = await waitFor(page, () => window.a20site.stopped, 20000, 'DOSBox-X stopped at MORE');
        const said = await page.$eval('#status', (e) => e.textContent);
        if (!/has stopped/.test(said) || !said.includes('New machine')) failures.push(`a stopped emulator, the status says ${JSON.stringify(said)}`);
        await page.screenshot({ path: path.join(outDir, 'stopped-emulator.png') });
        await page.click('#restart');
        await waitStarted(page, 2);
        await sleep(500);
        expectCrash = false;
        const left = before.filter((w) => workers.has(w));
        if (left.length) failures.push(`"New machine" left the stopped worker running (${left.length})`);
        await runSteps(page, [{ command: 'DORVANT /?', keys: 'shift', want: expected('dosboxx', 'DORVANT /?').stdout }],
          'dosboxx after a stopped machine', outDir, failures, false);
        process.stdout.write(`ok   a stopped emulator (${why}) is said so, New machine ends its worker\n`);
      } catch (e) {
        failures.push(`the emulator that stops at MORE: ${e.message}`);
      }
      expectCrash = false;
    }

    // ---- a phone: a line typed into the command field runs; no page scrolls
    // sideways; every page names its language.
    {
      await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
      await page.goto(`${local.origin}/index.html`, { waitUntil: 'load' });
      await waitStarted(page, 1);
      await page.screenshot({ path: path.join(outDir, 'first-screen-390.png') });
      await runSteps(page, [{ command: 'DORVANT /?', keys: 'field',
        want: expected(SUGGESTED.DEFAULT_BACKEND, 'DORVANT /?').stdout }], 'phone (390x844), the command field', outDir, failures, false);
      await (await page.$('#screen')).evaluate((e) => e.scrollIntoView());
      await page.screenshot({ path: path.join(outDir, 'phone-after-field.png') });
      const screenWidth = await page.$eval('#screen', (e) => e.getBoundingClientRect().width);
      if (screenWidth < 380) failures.push(`phone: the DOS screen is ${screenWidth} px wide, not the page's width`);
      const rowPage = await page.evaluate(async () => (await (await fetch('report.html')).text()).match(/href="(rows\/[^"#]+)/)[1]);
      for (const p of PAGES.concat([rowPage])) {
        await page.goto(`${local.origin}/${p}`, { waitUntil: 'load' });
        const m = await page.evaluate(() => ({ wide: document.documentElement.scrollWidth, lang: document.documentElement.lang,
          headings: document.querySelectorAll('h1, h2, [role="heading"]').length }));
        if (m.wide > 390) failures.push(`phone: ${p} is ${m.wide} px wide: it scrolls sideways`);
        if (!m.lang) failures.push(`${p}: no lang`);
        if (m.headings < 2) failures.push(`${p}: ${m.headings} headings`);
        // Every link of the page leads somewhere in the site.
        const broken = await page.evaluate(async () => {
          const out = [];
          const hrefs = [...new Set([...document.querySelectorAll('a[href]')].map((a) => a.href.split('#')[0]))];
          for (const h of hrefs.filter((x) => x.startsWith(location.origin))) {
            const r = await fetch(h, { method: 'HEAD' });
            if (!r.ok) out.push(`${h} (${r.status})`);
          }
          return out;
        });
        if (broken.length) failures.push(`${p}: links that lead nowhere: ${broken.join(' ')}`);
        if (p === 'report.html' || p === rowPage || p === 'DORVANT.html') {
          await page.screenshot({ path: path.join(outDir, `phone-${p.replace(/[^A-Za-z0-9]+/g, '_')}.png`) });
        }
      }
      process.stdout.write('ok   phone: no page wider than 390 px\n');
    }

    // ---- the compatibility report as an emulator developer sees it: every
    // mark a link, to a view of its row with the emulator's output beside a
    // real AT's.
    {
      await page.setViewport({ width: 1280, height: 1000 });
      await page.goto(`${local.origin}/report.html`, { waitUntil: 'load' });
      // The first screen (the compatibility table), and the whole page.
      const reportShot = path.join(outDir, 'report-1280.png');
      await page.screenshot({ path: reportShot });
      const title = await page.title();
      if (!/peer/i.test(title)) failures.push(`report.html: title ${JSON.stringify(title)} is not the peer report's`);
      const marks = await page.evaluate(() => {
        const out = { all: 0, unlinked: [] };
        for (const e of document.querySelectorAll('td, #differs')) {
          const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            if (!n.textContent.includes('\u26a0')) continue;
            out.all++;
            if (!n.parentElement.closest('a')) out.unlinked.push(n.textContent.slice(0, 40));
          }
        }
        out.back = !!document.querySelector('a[href="index.html"]');
        out.sticky = getComputedStyle(document.querySelector('div.wide tr:first-child th')).position;
        return out;
      });
      if (marks.unlinked.length) failures.push(`report.html: marks that are no link: ${marks.unlinked.slice(0, 5).join(' | ')}`);
      if (!marks.back) failures.push('report.html: no link back to the site');
      if (marks.sticky !== 'sticky') failures.push(`report.html: the tables' headers are ${marks.sticky}`);
      // A program table scrolled in its box, down and to the right: its
      // header row and its first column stay in sight.
      const kept = await page.evaluate(() => {
        const box = document.querySelector('#dorvant + div.wide');
        box.scrollIntoView();
        box.scrollTop = 2000;
        box.scrollLeft = 3000;
        const head = box.querySelector('tr:first-child th:nth-child(3)').getBoundingClientRect();
        const first = box.querySelector('tr:nth-child(8) th').getBoundingClientRect();
        const b = box.getBoundingClientRect();
        return { moved: box.scrollTop > 0 && box.scrollLeft > 0, headTop: Math.round(head.top - b.top),
          firstLeft: Math.round(first.left - b.left) };
      });
      await page.screenshot({ path: path.join(outDir, 'report-table-scrolled-1280.png') });
      if (!kept.moved || Math.abs(kept.headTop) > 2 || Math.abs(kept.firstLeft) > 2) {
        failures.push(`report.html: the DORVANT table scrolled in its box loses its headers: ${JSON.stringify(kept)}`);
      }
      // The first mark of the compatibility table, followed.
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('table.compat a.mark')]);
      const view = await page.evaluate(() => {
        const target = document.getElementById(location.hash.slice(1));
        return { url: location.pathname + location.hash, headings: [...(target || document).querySelectorAll('h3')].map((h) => h.textContent),
          marked: (target || document).querySelectorAll('mark').length };
      });
      await page.screenshot({ path: path.join(outDir, 'report-row-view-1280.png') });
      if (!view.headings.some((h) => /printed/.test(h) && !/real AT/.test(h)) || !view.headings.includes('a real AT printed') ||
        view.marked === 0) {
        failures.push(`the row view ${view.url} does not show both outputs with the differing lines marked: ${JSON.stringify(view)}`);
      } else {
        process.stdout.write(`ok   report: ${marks.all} marks, each a link; ${view.url} shows both outputs, ${view.marked} lines marked\n`);
      }
    }

    // Every manual page holds its manual, with its headings.
    for (const p of ['A20TOOLS', 'DORVANT']) {
      await page.goto(`${local.origin}/${p}.html`, { waitUntil: 'load' });
      const text = await page.$eval('pre.manual', (e) => e.textContent);
      if (!text.includes(p)) failures.push(`${p}.html does not show its manual`);
      const headings = await page.$$eval('pre.manual [role="heading"]', (l) => l.map((e) => e.textContent));
      if (!headings.includes('SYNOPSIS') && p === 'DORVANT') failures.push(`DORVANT.html: headings ${JSON.stringify(headings)}`);
    }

    // Opened from the disk, the page says in one sentence how to serve it.
    await page.goto(`file://${path.resolve(siteDir)}/index.html`, { waitUntil: 'load' });
    await sleep(500);
    const fromDisk = await page.evaluate(() => {
      const e = document.getElementById('from-disk');
      return { shown: !e.hidden && e.getBoundingClientRect().bottom <= window.innerHeight, text: e.textContent };
    });
    if (!fromDisk.shown || !/serve/.test(fromDisk.text) || !/http\.server/.test(fromDisk.text)) {
      failures.push(`opened from the disk, the page says ${JSON.stringify(fromDisk)}`);
    }
    await page.screenshot({ path: path.join(outDir, 'from-disk.png') });
    if (consoleErrors.length) failures.push(`errors in the page: ${consoleErrors.join('; ')}`);
  } catch (e) {
    failures.push(`the browser run failed: ${e.stack || e}`);
  } finally {
    if (browser) await browser.close().catch(() => {});
    await local.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  for (const backend of Object.keys(SUGGESTED.BACKENDS)) {
    const t = timings.filter((x) => x.backend === backend).map((x) => x.ms);
    if (t.length) {
      process.stdout.write(`first prompt, ${backend}: ${t.map((ms) => (ms / 1000).toFixed(2)).join(' ')} s\n`);
    }
  }
  const served = [...new Set(local.requests)].sort();
  process.stdout.write(`requests: ${local.requests.length} to ${local.origin} (${served.join(' ')})\n`);
  const missing = [...new Set(local.served.filter((x) => x.status !== 200).map((x) => x.path))];
  if (missing.length) failures.push(`asked for, not in the site: ${missing.join(' ')}`);
  if (local.outside.length) failures.push(`requests for another machine:\n  ${local.outside.join('\n  ')}`);
  // The watch on the page and its workers must have seen what they fetched.
  for (const p of served.filter((x) => x.endsWith('.wasm'))) {
    if (!asked.includes(local.origin + p)) failures.push(`${p} was served, but not seen asked for by the page or a worker`);
  }
  if (!served.includes('/emulators/wdosbox.wasm') || !served.includes('/emulators/wdosbox-x.wasm')) {
    failures.push('the emulators were not both loaded');
  }
  if (local.browser.length) {
    process.stdout.write(`the browser's own requests, refused by the local proxy: ${[...new Set(local.browser)].join(' ')}\n`);
  }
  if (failures.length) {
    process.stdout.write(failures.map((f) => `FAIL ${f}`).join('\n') + '\n');
    return 1;
  }
  return 0;
}

main().then((code) => { process.exitCode = code; }, (e) => {
  process.stdout.write(`FAIL ${e.stack || e}\n`);
  process.exitCode = 1;
});
