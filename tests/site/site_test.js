'use strict';
// The web site (dist/site) in Debian's Chromium, driven by puppeteer-core:
// on each emulator the page must start, take commands typed as a person
// types them (Shift held for capitals, ":" and "?", the numpad for digits and
// "/"), and show on its console stream exactly what the program prints in
// the peer rows. Every request must stay on the local server.
//
//   node site_test.js SITE_DIR OUT_DIR
//
// Screenshots go to OUT_DIR: each command's screen, and the compatibility
// report at 1280 px wide. The browser: $A20_CHROMIUM, else chromium on PATH.
// puppeteer-core comes from $A20_NODE_MODULES (the build's npm ci).

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const server = require('./server');
const { expected, session, mismatch } = require('./expected');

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
    '.': ['Period', false] };
  for (const c of text) {
    let key;
    let shift = false;
    if (mode === 'numpad' && /[0-9]/.test(c)) {
      await numpadDigit(page, c);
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
  await page.focus('#screen');
  await type(page, command, mode);
  const deadline = Date.now() + OUTPUT_MS;
  let last = null;
  let since = Date.now();
  for (;;) {
    const text = await page.evaluate((m) => window.a20site.stdout.slice(m), mark);
    if (text !== last) {
      last = text;
      since = Date.now();
    }
    const end = text.indexOf('\r\n');
    const output = end < 0 ? '' : text.slice(end + 2);
    // The shell ends a program's output with an empty line before its prompt.
    const have = output.split('\r\n').length - 2;
    if ((have >= lines && Date.now() - since >= QUIET_MS) || Date.now() > deadline) {
      return { echo: end < 0 ? text : text.slice(0, end), output: output.endsWith('\r\n\r\n') ? output.slice(0, -2) : output };
    }
    await sleep(50);
  }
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
    page.on('request', (req) => {
      const url = req.url();
      note(url);
      if (url.startsWith(local.origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) req.continue();
      else req.abort();
    });
    const note = (url) => {
      asked.push(url);
      if (!(url.startsWith(local.origin + '/') || url.startsWith('data:') || url.startsWith('blob:'))) {
        local.outside.push(`${url} (from the page or a worker)`);
      }
    };
    page.on('workercreated', (worker) => {
      worker.client.on('Network.requestWillBeSent', (e) => note(e.request.url));
      worker.client.send('Network.enable').catch(() => {});
    });
    const consoleErrors = [];
    page.on('pageerror', (e) => consoleErrors.push(String(e)));

    for (const backend of BACKENDS) {
      await page.goto(`${local.origin}/index.html?backend=${backend}`, { waitUntil: 'load' });
      let generation = 1;
      for (const [i, plan] of SESSIONS.entries()) {
        const steps = Array.isArray(plan) ? plan.map((x) => ({ ...x, want: x.output === false ? null
          : expected(backend, x.command).stdout }))
          : session(backend, plan.peerSession).map((x) => ({ ...x, keys: plan.keys, want: x.stdout }));
        try {
          if (i > 0) {
            // A fresh machine for each, as each peer session has.
            generation = (await site(page, () => window.a20site.generation)) + 1;
            await page.click('#restart');
          }
          const ms = await waitStarted(page, generation);
          timings.push({ backend, ms });
          for (const step of steps) {
            const what = `${backend}: ${step.command}` + (Array.isArray(plan) ? '' : ` (session ${plan.peerSession})`);
            const r = await run(page, step.command, step.keys, step.want ? step.want.length : 0);
            if (!echoes(r.echo, step.command)) {
              failures.push(`${what}: typed ${JSON.stringify(step.command)}, the shell echoed ${JSON.stringify(r.echo)}`);
              break;
            }
            if (!step.want) continue;
            const shot = path.join(outDir, `${backend}-${step.command.replace(/[^A-Za-z0-9]+/g, '_')}.png`);
            await (await page.$('#screen')).screenshot({ path: shot });
            const problem = mismatch(r.output, step.want, 'standard output');
            if (problem) failures.push(`${what}: ${problem}`);
            else process.stdout.write(`ok   ${what} (${step.want.length} lines; prompt after ${Math.round(ms)} ms) ${shot}\n`);
          }
        } catch (e) {
          failures.push(`${backend}: ${steps.map((x) => x.command).join(', ')}: ${e.message}`);
        }
      }
    }

    // The compatibility report as an emulator developer sees it.
    await page.setViewport({ width: 1280, height: 1000 });
    await page.goto(`${local.origin}/report.html`, { waitUntil: 'load' });
    // The first screen (the compatibility table), and the whole page.
    const reportShot = path.join(outDir, 'report-1280.png');
    await page.screenshot({ path: reportShot });
    await page.screenshot({ path: path.join(outDir, 'report-1280-full.png'), fullPage: true });
    const title = await page.title();
    if (!/peer/i.test(title)) failures.push(`report.html: title ${JSON.stringify(title)} is not the peer report's`);
    process.stdout.write(`report: ${reportShot} (page ${await page.evaluate(() => document.documentElement.scrollWidth)} px wide)\n`);

    // Every manual page is there and holds its manual.
    for (const p of ['A20TOOLS', 'DORVANT']) {
      await page.goto(`${local.origin}/${p}.html`, { waitUntil: 'load' });
      const text = await page.$eval('pre.manual', (e) => e.textContent);
      if (!text.includes(p)) failures.push(`${p}.html does not show its manual`);
    }
    if (consoleErrors.length) failures.push(`errors in the page: ${consoleErrors.join('; ')}`);
  } catch (e) {
    failures.push(`the browser run failed: ${e.stack || e}`);
  } finally {
    if (browser) await browser.close().catch(() => {});
    await local.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  for (const backend of BACKENDS) {
    const t = timings.filter((x) => x.backend === backend).map((x) => x.ms);
    if (t.length) {
      process.stdout.write(`first prompt, ${backend}: ${t.map((ms) => (ms / 1000).toFixed(2)).join(' ')} s\n`);
    }
  }
  const served = [...new Set(local.requests)].sort();
  process.stdout.write(`requests: ${local.requests.length} to ${local.origin} (${served.join(' ')})\n`);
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
