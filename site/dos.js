'use strict';
// The DOS prompt of the site: npm "emulators" (DOSBox or DOSBox-X compiled to
// WebAssembly) booting the release floppy as drive A:, its files copied to
// drive C:. Everything comes from this folder: no request leaves it, and
// each file is fetched once (the emulator's loader asks for its files twice:
// it gets the copies this page fetched, with their progress shown).
//
// window.a20site is for people poking around in the console and for the
// site's own test: the backend, the console stream (everything DOS wrote to
// standard output, with the shell's echo of what was typed), when the
// machine started and when it showed its first prompt, and why it stopped.
(function () {
  const BACKENDS = {
    dosbox: { start: 'dosboxWorker', title: 'DOSBox', conf: 'dosbox.conf', files: ['wdosbox.js', 'wdosbox.wasm'] },
    dosboxx: { start: 'dosboxXWorker', title: 'DOSBox-X', conf: 'dosbox-x.conf',
      files: ['wdosbox-x.js', 'wdosbox-x.wasm'] },
  };

  const site = {
    backend: null,
    stdout: '',
    startedAt: 0,
    firstPromptMs: null,
    error: null,
    stopped: null,
    generation: 0,
    ci: null,
    worker: null,
    bytes: 0,
    progressShown: false,
  };
  window.a20site = site;

  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const status = $('status');
  const transcript = $('transcript');
  const announce = $('announce');
  const field = $('command');
  const context = screen.getContext('2d');

  // ---- the keyboard --------------------------------------------------------
  // The emulators take GLFW key numbers. Keys that type no character go by
  // their place on the keyboard (KeyboardEvent.code); a character goes as
  // the US key that types it, with Shift pressed or released around it as
  // that key needs. So ":" and "?" arrive whatever the visitor's layout and
  // however the browser reports Shift. The numpad's digits and point arrive
  // as what the browser says they typed (the emulated PC boots with its
  // NumLock off, where they would move the cursor), with NumLock off in the
  // browser as the arrows and keys they are; its "/", "*", "-", "+" and
  // Enter as the numpad's own keys.
  const CODES = {
    Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
    PageUp: 266, PageDown: 267, Home: 268, End: 269,
    CapsLock: 280, ScrollLock: 281, NumLock: 282, Pause: 284,
    ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
    NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333,
    NumpadAdd: 334, NumpadEnter: 335, NumpadEqual: 336,
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
    BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
  };
  for (let i = 0; i < 26; i++) CODES['Key' + String.fromCharCode(65 + i)] = 65 + i;
  for (let i = 0; i < 10; i++) {
    CODES['Digit' + i] = 48 + i;
    CODES['Numpad' + i] = 320 + i;
  }
  for (let i = 1; i <= 12; i++) CODES['F' + i] = 289 + i;
  const SHIFT = CODES.ShiftLeft;

  // Every character of a US keyboard: its key, and whether Shift is down.
  const US = { ' ': [32, false] };
  for (let i = 0; i < 26; i++) {
    US[String.fromCharCode(97 + i)] = [65 + i, false];
    US[String.fromCharCode(65 + i)] = [65 + i, true];
  }
  ')!@#$%^&*('.split('').forEach((c, i) => {
    US[String(i)] = [48 + i, false];
    US[c] = [48 + i, true];
  });
  for (const [plain, shifted, code] of [['-', '_', 45], ['=', '+', 61], ['[', '{', 91], [']', '}', 93],
    ['\\', '|', 92], [';', ':', 59], ["'", '"', 39], ['`', '~', 96], [',', '<', 44], ['.', '>', 46],
    ['/', '?', 47]]) {
    US[plain] = [code, false];
    US[shifted] = [code, true];
  }

  const held = new Set();  // keys the visitor holds down, as sent
  let shiftHeld = false;   // the visitor's Shift, as sent

  function send(code, down) {
    if (site.ci) site.ci.sendKeyEvent(code, down);
  }

  function typeCharacter(code, shift) {
    if (shift !== shiftHeld) send(SHIFT, shift);
    send(code, true);
    send(code, false);
    if (shift !== shiftHeld) send(SHIFT, shiftHeld);
  }

  // A line from the command field: Esc first (it clears what the DOS line
  // holds, stray keys too), then the line as typed, then Enter. Characters
  // a US keyboard cannot type are left out and named.
  function typeLine(text) {
    const missing = [...new Set([...text].filter((c) => !US[c]))];
    send(CODES.Escape, true);
    send(CODES.Escape, false);
    for (const c of text) if (US[c]) typeCharacter(US[c][0], US[c][1]);
    send(CODES.Enter, true);
    send(CODES.Enter, false);
    return missing;
  }

  function onKeyDown(e) {
    // The one key DOS does not need here: out of the DOS screen, to the
    // command field (Tab and Esc are DOS's).
    if (e.code === 'F10' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      field.focus();
      return;
    }
    if (!site.ci) return;
    const numpad = e.code.startsWith('Numpad');
    const numpadCharacter = numpad && /^[0-9.,]$/.test(e.key);
    // A numpad key with NumLock off reports what it does: ArrowDown, Home...
    const byPlace = numpad && !numpadCharacter && CODES[e.key] !== undefined ? CODES[e.key] : CODES[e.code];
    const character = e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey &&
      (!numpad || numpadCharacter) ? US[e.key] : undefined;
    if (character) {
      typeCharacter(character[0], character[1]);
    } else if (byPlace !== undefined) {
      if (byPlace === SHIFT || byPlace === CODES.ShiftRight) shiftHeld = true;
      held.add(byPlace);
      send(byPlace, true);
    } else {
      return;
    }
    e.preventDefault();
  }

  function onKeyUp(e) {
    const byPlace = e.code.startsWith('Numpad') && CODES[e.key] !== undefined && e.key.length > 1
      ? CODES[e.key] : CODES[e.code];
    if (byPlace === undefined || !held.has(byPlace)) return;
    if (byPlace === SHIFT || byPlace === CODES.ShiftRight) shiftHeld = false;
    held.delete(byPlace);
    send(byPlace, false);
    e.preventDefault();
  }

  function releaseAll() {
    for (const code of held) send(code, false);
    held.clear();
    shiftHeld = false;
  }

  screen.addEventListener('keydown', onKeyDown);
  screen.addEventListener('keyup', onKeyUp);
  screen.addEventListener('blur', releaseAll);
  screen.addEventListener('mousedown', () => screen.focus({ preventScroll: true }));

  // ---- the screen ------------------------------------------------------------
  let image = null;
  function frameSize(width, height) {
    if (!(width > 0 && height > 0)) return;
    screen.width = width;
    screen.height = height;
    image = context.createImageData(width, height);
  }
  function frame(rgb, rgba) {
    if (!image || !(rgb || rgba)) return;
    const out = image.data;
    if (rgba) {
      out.set(rgba.subarray(0, out.length));
    } else if (rgb) {
      for (let i = 0, j = 0; j < out.length; i += 3, j += 4) {
        out[j] = rgb[i];
        out[j + 1] = rgb[i + 1];
        out[j + 2] = rgb[i + 2];
        out[j + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
  }

  // ---- the machine -----------------------------------------------------------
  // The files of a FAT12 floppy image (its root folder), for drive C:.
  function floppyFiles(bytes) {
    const u8 = new Uint8Array(bytes);
    const view = new DataView(bytes);
    const sectorBytes = view.getUint16(11, true);
    const clusterSectors = u8[13];
    const reserved = view.getUint16(14, true);
    const fats = u8[16];
    const rootEntries = view.getUint16(17, true);
    const fatSectors = view.getUint16(22, true);
    const fat = reserved * sectorBytes;
    const root = fat + fats * fatSectors * sectorBytes;
    const data = root + rootEntries * 32;
    const clusterBytes = clusterSectors * sectorBytes;
    const next = (c) => {
      const pair = view.getUint16(fat + Math.floor(c * 3 / 2), true);
      return c & 1 ? pair >> 4 : pair & 0xfff;
    };
    const out = [];
    for (let e = root; e < data; e += 32) {
      if (u8[e] === 0) break;
      const attributes = u8[e + 11];
      // Deleted entries, long-name pieces, the label and folders are not files.
      if (u8[e] === 0xe5 || (attributes & 0x18) !== 0) continue;
      const text = (from, n) => String.fromCharCode(...u8.subarray(from, from + n)).trimEnd();
      const ext = text(e + 8, 3);
      const name = text(e, 8) + (ext ? '.' + ext : '');
      const size = view.getUint32(e + 28, true);
      const contents = new Uint8Array(size);
      for (let c = view.getUint16(e + 26, true), at = 0; at < size && c >= 2 && c < 0xff8; c = next(c)) {
        const from = data + (c - 2) * clusterBytes;
        const n = Math.min(clusterBytes, size - at);
        contents.set(u8.subarray(from, from + n), at);
        at += n;
      }
      out.push({ path: 'C/' + name, contents });
    }
    return out;
  }

  // ---- each file once, with its progress -------------------------------------
  // The loader of npm emulators fetches a backend's .js and .wasm with
  // XMLHttpRequest, and the .js once more to start its worker. This page
  // fetches them itself, showing how far it got, and hands the loader its
  // own copies (blob: URLs) for those addresses.
  const progress = $('progress');
  const progressBar = progress.querySelector('progress');
  const progressText = progress.querySelector('span');
  const SIZES = JSON.parse(progress.dataset.bytes || '{}');
  const copies = new Map();  // absolute URL -> blob: URL of the copy fetched
  const absolute = (url) => new URL(url, location.href).href;
  const nativeOpen = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    return nativeOpen.call(this, method, copies.get(absolute(String(url))) || url, ...rest);
  };
  const nativeFetch = window.fetch.bind(window);
  window.fetch = (input, init) => nativeFetch(typeof input === 'string' ? copies.get(absolute(input)) || input : input, init);

  const loaded = new Map();  // path -> Promise<Blob>, each fetched once
  function load(file, onBytes) {
    if (!loaded.has(file)) {
      loaded.set(file, (async () => {
        const r = await nativeFetch(file);
        if (!r.ok) throw new Error(`${file}: ${r.status} ${r.statusText}`);
        const parts = [];
        const reader = r.body.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          parts.push(value);
          onBytes(value.length);
        }
        const blob = new Blob(parts);
        site.bytes += blob.size;
        return blob;
      })());
      loaded.get(file).catch(() => loaded.delete(file));
    }
    return loaded.get(file);
  }

  const MB = (n) => (n / 1e6).toFixed(1);
  // The backend's files and the machine's, fetched (once) with one bar.
  async function fetchAll(b) {
    const wanted = [BACKENDS[b].conf, 'A20TOOLS.IMG', ...BACKENDS[b].files.map((f) => 'emulators/' + f)];
    const fresh = wanted.filter((f) => !loaded.has(f));
    const total = fresh.reduce((n, f) => n + (SIZES[f] || 0), 0);
    let got = 0;
    const show = () => {
      progressBar.max = total || 1;
      progressBar.value = Math.min(got, total);
      progressText.textContent = `Loading ${BACKENDS[b].title}: ${MB(got)} of ${MB(total)} MB`;
    };
    if (fresh.length && total > 0) {
      progress.hidden = false;
      site.progressShown = true;
      show();
    }
    const blobs = await Promise.all(wanted.map((f) => load(f, (n) => { got += n; show(); })));
    progress.hidden = true;
    for (const [i, f] of wanted.entries()) {
      if (f.startsWith('emulators/') && !copies.has(absolute(f))) copies.set(absolute(f), URL.createObjectURL(blobs[i]));
    }
    return { conf: await blobs[0].text(), floppy: await blobs[1].arrayBuffer() };
  }

  async function machineFiles(b) {
    const { conf, floppy } = await fetchAll(b);
    // The emulator takes over the buffers it is given: a fresh copy each time.
    return { conf, init: [conf, { path: 'A20TOOLS.IMG', contents: new Uint8Array(floppy.slice(0)) },
      ...floppyFiles(floppy.slice(0))] };
  }

  // ---- the workers ---------------------------------------------------------------
  // The emulator runs in a worker the loader makes. The page keeps the one it
  // made for each machine: to see when it dies (a WebAssembly trap ends the
  // emulator, and no key brings it back), and to end it for a new machine
  // even when it no longer answers.
  const NativeWorker = window.Worker;
  let madeWorkers = [];
  window.Worker = class extends NativeWorker {
    constructor(...args) {
      super(...args);
      madeWorkers.push(this);
    }
  };

  // The last line the start-up batch (the conf's autoexec) echoes.
  function lastEcho(conf) {
    const echoes = conf.split('\n').filter((l) => /^echo [^.]/i.test(l));
    return echoes.length ? echoes[echoes.length - 1].slice(5) + '\r\n' : '\r\n';
  }

  function say(text) {
    status.textContent = text;
  }

  // ---- the text of standard output --------------------------------------------
  // As the screen shows it: the shell's echo of a backspace ("\b \b") takes
  // the character back, the banner's colours are left out.
  let shown = '';
  let announced = 0;
  let announceTimer = null;
  function addOutput(text) {
    for (const c of text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '').replace(/\r\n/g, '\n')) {
      if (c === '\b') {
        if (shown.length && !shown.endsWith('\n')) shown = shown.slice(0, -1);
      } else if (c !== '\r') {
        shown += c;
      }
    }
    shown = shown.replace(/ +$/gm, (spaces, at) => (at + spaces.length === shown.length ? spaces : ''));
    transcript.textContent = shown;
    transcript.scrollTop = transcript.scrollHeight;
    // For a screen reader: what came since the last time, once DOS is quiet.
    clearTimeout(announceTimer);
    announceTimer = setTimeout(() => {
      if (announced > shown.length) announced = 0;
      const fresh = shown.slice(announced).trim();
      announced = shown.length;
      if (fresh) announce.textContent = fresh;
    }, 400);
  }

  function clearOutput() {
    shown = '';
    announced = 0;
    transcript.textContent = '';
  }

  async function stop(answering) {
    const { ci, worker } = site;
    site.ci = null;
    site.worker = null;
    releaseAll();
    if (ci && answering) await Promise.race([ci.exit().catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
    if (worker) worker.terminate();
  }

  function stopped(b, generation, why) {
    if (generation !== site.generation || site.stopped) return;
    site.stopped = why;
    site.ci = null;
    say(`${BACKENDS[b].title} has stopped (${why}); no key brings it back. Press "New machine" for a fresh PC.`);
  }

  async function start(backend) {
    const generation = ++site.generation;
    const b = BACKENDS[backend] ? backend : DEFAULT;
    const answering = !site.stopped;
    Object.assign(site, { backend: b, stdout: '', firstPromptMs: null, error: null, stopped: null });
    await stop(answering);
    if (generation !== site.generation) return;
    clearOutput();
    say(`${BACKENDS[b].title} is starting...`);
    site.startedAt = performance.now();
    try {
      emulators.pathPrefix = 'emulators/';
      const { conf, init } = await machineFiles(b);
      if (generation !== site.generation) return;
      const readyLine = lastEcho(conf);
      madeWorkers = [];
      const ci = await emulators[BACKENDS[b].start](init);
      const worker = madeWorkers[madeWorkers.length - 1] || null;
      if (generation !== site.generation) {
        ci.exit().catch(() => {});
        if (worker) setTimeout(() => worker.terminate(), 2000);
        return;
      }
      Object.assign(site, { ci, worker });
      if (worker) {
        worker.addEventListener('error', (e) => {
          e.preventDefault();
          stopped(b, generation, e.message || 'its worker failed');
        });
      }
      ci.events().onFrameSize(frameSize);
      ci.events().onFrame(frame);
      frameSize(ci.width(), ci.height());
      ci.events().onStdout((text) => {
        if (generation !== site.generation) return;
        site.stdout += text;
        addOutput(text);
        // The prompt itself is not written to standard output: the last line
        // the start-up batch echoes comes just before it.
        if (site.firstPromptMs === null && site.stdout.includes(readyLine)) {
          site.firstPromptMs = performance.now() - site.startedAt;
          say(`${BACKENDS[b].title}: first prompt after ${(site.firstPromptMs / 1000).toFixed(2)} s.`);
        }
      });
      // The emulator's own log (what it would write to its console): for
      // whoever opens the browser's console at its debug level.
      ci.events().onMessage((type, ...args) => console.debug(`${BACKENDS[b].title} ${type}:`, ...args));
      ci.events().onExit(() => stopped(b, generation, 'it exited'));
      if (document.activeElement !== field) screen.focus({ preventScroll: true });
    } catch (e) {
      site.error = String(e && e.message ? e.message : e);
      progress.hidden = true;
      say(`${BACKENDS[b].title} could not start: ${site.error}`);
    }
  }
  site.start = start;

  const choice = $('backend');
  const DEFAULT = choice.querySelector('option[selected]').value;
  const quirks = document.querySelectorAll('[data-quirks]');
  const showQuirks = () => quirks.forEach((q) => { q.hidden = q.dataset.quirks !== choice.value; });
  const wanted = new URLSearchParams(location.search).get('backend');
  if (wanted && BACKENDS[wanted]) choice.value = wanted;
  showQuirks();
  choice.addEventListener('change', () => {
    showQuirks();
    start(choice.value);
  });
  $('restart').addEventListener('click', () => start(choice.value));
  $('line').addEventListener('submit', (e) => {
    e.preventDefault();
    if (!site.ci) {
      say('No machine is running: press "New machine".');
      return;
    }
    const missing = typeLine(field.value);
    if (missing.length) say(`Not typed (no key on a US keyboard): ${missing.join(' ')}`);
    field.value = '';
  });
  // Opened from the disk, the browser lets the page fetch none of its files.
  if (location.protocol === 'file:') {
    $('from-disk').hidden = false;
    say('No emulator started: see above.');
    return;
  }
  start(choice.value);
})();
