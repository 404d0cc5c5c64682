// engines.mjs - the harness's drivers of the browsers other than chromium:
// Debian's Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK
// (webkit2gtk-driver's WebKitWebDriver, W3C WebDriver, and its MiniBrowser),
// each windowed on an Xvfb of the test's own (headless Firefox has no WebGL
// here) and playing to a PulseAudio of the test's own, whose one sink is a
// null sink: Firefox's audio contexts never run without a sound server, and
// the sink's monitor records what the page plays.
//
// Each gives the page object of harness.mjs (the same calls as chromium's;
// see there), so a test is written once for every engine. What differs is
// kept here:
// - scripts to run before the page's own (addInitScript): Firefox's preload
//   scripts; for WebKit, whose WebDriver has none, the harness's server puts
//   them at the top of the page's HTML (startServer's initScripts).
// - the console: Firefox's log entries; WebKit's through such a script,
//   which keeps the page's console lines and uncaught errors in the page.
// - the screen's frames (watchScreen): screenshots taken one after another,
//   each stamped with the time halfway through its taking.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, promises as fs } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const kEngines = ['chromium', 'firefox', 'webkit'];

const kDefaultTimeout = 60_000;
const kScreen = { width: 1600, height: 1200 };

// Children of this process (Xvfb, PulseAudio, the WebDriver), ended with it.
const children = new Set();
process.on('exit', () => {
  for (const child of children) {
    try { child.kill('SIGKILL'); } catch { /* gone */ }
  }
});
function track(child) {
  children.add(child);
  child.on('exit', () => children.delete(child));
  return child;
}
// A child that lives as long as this process (the display, the sound
// server): it keeps no test process from ending.
function background(child) {
  child.unref();
  for (const stream of child.stdio) if (stream && stream.unref) stream.unref();
  return child;
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` (async, truthy when done) every `every` ms until `timeout`.
async function until(check, what, { timeout = kDefaultTimeout, every = 50 } = {}) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error(`harness: waited ${timeout} ms for ${what}`);
    await delay(every);
  }
}

export function findProgram(name, envName) {
  if (envName && process.env[envName]) return process.env[envName];
  const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
  const binary = found.stdout.trim();
  if (found.status !== 0 || binary === '') return null;
  return binary;
}

// The virtual display of this process, started on first use: an Xvfb of
// 1600 x 1200 (a 4:3 screen, so a fullscreen page is the show's aspect) that
// tells its own display number.
let displayStarted = null;
export function virtualDisplay() {
  if (!displayStarted) {
    displayStarted = new Promise((resolve, reject) => {
      const xvfb = findProgram('Xvfb');
      if (!xvfb) return reject(new Error('harness: no Xvfb (install Debian\'s xvfb)'));
      const child = track(spawn(xvfb, ['-displayfd', '3', '-screen', '0', `${kScreen.width}x${kScreen.height}x24`,
                                       '-nolisten', 'tcp', '-noreset'],
                                { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] }));
      let text = '';
      let errors = '';
      child.stderr.on('data', (d) => { errors += d; });
      child.stdio[3].on('data', (d) => {
        text += d;
        if (!text.includes('\n')) return;
        background(child);
        resolve({ display: `:${text.trim()}`, ...kScreen });
      });
      child.on('exit', (code) => reject(new Error(`harness: Xvfb ended (${code}) before it was ready: ${errors}`)));
    });
  }
  return displayStarted;
}

// The sound server of this process, started on first use: a PulseAudio with
// a null sink and no other device, in a runtime folder of mode 0700 (as
// PulseAudio wants it, also when run as root), anonymous clients allowed.
let soundStarted = null;
export function soundServer() {
  if (!soundStarted) {
    soundStarted = (async () => {
      const pulseaudio = findProgram('pulseaudio');
      if (!pulseaudio) throw new Error('harness: no pulseaudio (install Debian\'s pulseaudio)');
      const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-pulse-'));
      await fs.chmod(folder, 0o700);
      const socket = path.join(folder, 'native');
      const env = {
        ...process.env, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: folder, PULSE_STATE_PATH: folder,
        HOME: folder, XDG_CONFIG_HOME: folder,
      };
      delete env.DISPLAY;
      const child = track(spawn(pulseaudio, [
        '-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--use-pid-file=no', '--log-target=stderr',
        '-L', 'module-null-sink sink_name=pel_null rate=48000 channels=2',
        '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      ], { env, stdio: ['ignore', 'ignore', 'pipe'] }));
      let log = '';
      child.stderr.on('data', (d) => { log += d; });
      let ended = null;
      child.on('exit', (code) => { ended = code; });
      await until(() => {
        if (ended !== null) throw new Error(`harness: pulseaudio ended (${ended}): ${log.slice(-2000)}`);
        return existsSync(socket);
      }, 'the sound server\'s socket', { timeout: 30_000 });
      background(child);
      return {
        folder, socket, sink: 'pel_null',
        env: { PULSE_SERVER: `unix:${socket}`, XDG_RUNTIME_DIR: folder },
        log: () => log,
      };
    })();
  }
  return soundStarted;
}

// What the sink plays from now on, from its monitor: stop() gives
// { rate, channels, frames (Int16Array, interleaved), startedAt (ms since
// 1970, when the recording began) }. The recording begins once parec has
// connected, up to a second after it was started on a busy machine, so its
// start is told by what arrives: each chunk's samples were all taken before
// it came, so the recording began no later than a chunk's arrival less the
// length of all recorded up to it; the earliest of those is its start, to
// within parec's latency (20 ms). It returns once the recording has begun.
export async function recordSink() {
  const sound = await soundServer();
  const parec = findProgram('parec');
  if (!parec) throw new Error('harness: no parec (install Debian\'s pulseaudio-utils)');
  const chunks = [];
  const kBytesPerMs = 4 * 48;
  const child = track(spawn(parec, [`--device=${sound.sink}.monitor`, '--raw', '--format=s16le', '--rate=48000',
                                    '--channels=2', '--latency-msec=20'],
                            { env: { ...process.env, ...sound.env }, stdio: ['ignore', 'pipe', 'pipe'] }));
  let startedAt = Infinity;
  let bytes = 0;
  let errors = '';
  child.stdout.on('data', (d) => {
    chunks.push(d);
    bytes += d.length;
    startedAt = Math.min(startedAt, Date.now() - bytes / kBytesPerMs);
  });
  child.stderr.on('data', (d) => { errors += d; });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const covered = () => (bytes === 0 ? -Infinity : startedAt + bytes / kBytesPerMs);
  // Returned once it records: what is played from then on is in it.
  await until(() => {
    if (child.exitCode !== null) throw new Error(`harness: parec ended (${child.exitCode}): ${errors}`);
    return bytes > 0;
  }, 'the sound server\'s recording to begin', { timeout: 30_000, every: 10 });
  return {
    // Until the recording reaches `epochMs` (ms since 1970) on the wall
    // clock, counted from its start by what it has recorded.
    waitUntil: (epochMs, { timeout = 60_000 } = {}) => until(() => covered() >= epochMs || child.exitCode !== null,
                                                            'the sound server\'s recording', { timeout }),
    async stop() {
      child.kill('SIGTERM');
      await exited;
      const all = Buffer.concat(chunks);
      if (all.length === 0) throw new Error(`harness: parec recorded nothing: ${errors}`);
      const even = all.subarray(0, all.length - (all.length % 4));
      const copy = Buffer.from(even);
      return { rate: 48000, channels: 2, frames: new Int16Array(copy.buffer, copy.byteOffset, copy.length / 2),
               startedAt };
    },
  };
}

// The console of a page, kept in the page by a script run before its own:
// window.pelConsole = [{ type, text }], uncaught errors as "pageerror".
export function kConsoleScript() {
  if (globalThis.pelConsole) return;
  const lines = [];
  globalThis.pelConsole = lines;
  const describe = (value) => {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value.stack || value);
    try { return JSON.stringify(value); } catch { return String(value); }
  };
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type];
    console[type] = function (...args) {
      lines.push({ type: type === 'warn' ? 'warning' : type, text: args.map(describe).join(' ') });
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (e) => lines.push({ type: 'pageerror', text: String(e.error && e.error.stack || e.message) }));
  window.addEventListener('unhandledrejection', (e) => lines.push({ type: 'pageerror', text: `unhandled rejection: ${describe(e.reason)}` }));
}

// A function (or expression) for the page, as text that evaluates to a
// function of one argument.
function functionText(fn) {
  if (typeof fn === 'function') return `(${fn.toString()})`;
  return `(() => (${fn}))`;
}

// The page object over an engine's own calls (see harness.mjs for the API):
// `driver` gives evaluate(text, arg), keyDown(key), keyUp(key), click(selector,
// force), screenshot(selector) -> PNG Buffer, consoleLines() -> [{ type,
// text }], close().
export function enginePage(driver, { engine, raw }) {
  const consoleText = async () => (await driver.consoleLines()).map((l) => `[${l.type}] ${l.text}`).join('\n');
  const evaluate = (fn, arg) => driver.evaluate(functionText(fn), arg);
  const page = {
    engine,
    raw,
    get console() { return driver.consoleCache(); },
    consoleText: () => driver.consoleCache().map((l) => `[${l.type}] ${l.text}`).join('\n'),
    async waitFor(fn, arg, { timeout = kDefaultTimeout } = {}) {
      const start = Date.now();
      let lastError = null;
      for (;;) {
        try {
          const value = await evaluate(fn, arg);
          if (value) return value;
          lastError = null;
        } catch (error) {
          lastError = error;
        }
        if (Date.now() - start > timeout) {
          throw new Error(`harness: waited ${timeout} ms for ${String(fn).slice(0, 200)}` +
                          `${lastError ? `: ${lastError.message}` : ''}\nconsole:\n${await consoleText().catch(() => '')}`);
        }
        await delay(50);
      }
    },
    async waitForText(text, { timeout = kDefaultTimeout } = {}) {
      const matches = (line) => (text instanceof RegExp ? text.test(line) : line.includes(text));
      try {
        return await until(async () => {
          const line = (await driver.consoleLines()).find((l) => matches(l.text));
          return line && line.text;
        }, `"${text}" on the console`, { timeout });
      } catch (error) {
        throw new Error(`${error.message}:\n${await consoleText()}`);
      }
    },
    evaluate,
    press: async (key) => {
      const keys = key.split('+').filter((k, i, all) => k !== '' || i === all.length - 1).map((k) => k || '+');
      for (const k of keys) await driver.keyDown(k);
      for (const k of [...keys].reverse()) await driver.keyUp(k);
    },
    keyDown: (key) => driver.keyDown(key),
    keyUp: (key) => driver.keyUp(key),
    click: (selector, { force = false } = {}) => driver.click(selector, force),
    async screenshot(file, { selector } = {}) {
      const png = await driver.screenshot(selector);
      if (file) await fs.writeFile(file, png);
      return png;
    },
    // Frames of the page as the screen shows them: see({ png, at, width,
    // height, rgba }), `at` ms since 1970, when it was taken. Where the
    // driver knows where the page is on its X screen, grabbed from the
    // screen (ffmpeg's x11grab, 10 a second: WebDriver's screenshots take up
    // to a second each on a loaded machine); else screenshots one after
    // another, stamped halfway through their taking.
    watchScreen(see, options = {}) {
      if (driver.grabScreen) return driver.grabScreen(see, options);
      let running = true;
      let lastTaken = -Infinity;
      const loop = (async () => {
        while (running) {
          const before = Date.now();
          let png;
          try {
            png = await driver.screenshot();
          } catch (error) {
            if (!running) return;
            throw error;
          }
          if (!running) return;
          await see({ png, at: (before + Date.now()) / 2 });
          lastTaken = before;
        }
      })();
      return {
        async settle() {
          // The next screenshot is taken after now.
          const now = Date.now();
          await new Promise((resolve) => {
            const check = () => (lastTaken >= now || !running ? resolve() : setTimeout(check, 20));
            check();
          });
        },
        async stop() {
          running = false;
          await loop;
        },
      };
    },
    async readFile(name) {
      const base64 = await evaluate((p) => {
        const files = (globalThis.Module && globalThis.Module.FS) || globalThis.FS;
        if (!files) throw new Error('the page exposes no emscripten file system (Module.FS or FS)');
        let bytes;
        try {
          bytes = files.readFile(p);
        } catch {
          return null;
        }
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return btoa(text);
      }, name);
      return base64 === null || base64 === undefined ? null : Buffer.from(base64, 'base64');
    },
    close: () => driver.close(),
  };
  return page;
}

// ---- The X screen's frames ------------------------------------------------

const kCrcTable = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();
function crc32(bytes) {
  let c = -1;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

// An 8-bit RGBA PNG of the pixels (rows from the top).
export function encodePng({ width, height, rgba }) {
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rows[y * (width * 4 + 1)] = 0;
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(rows, y * (width * 4 + 1) + 1);
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 1 })), chunk('IEND', Buffer.alloc(0))]);
}

// Frames of a rectangle of the X screen ({ x, y, width, height } in screen
// pixels, or a function that finds it), scaled to at most maxWidth x
// maxHeight, `rate` a second, as ffmpeg's x11grab reads them.
function grabScreen(display, findRect, see, { maxWidth = 640, maxHeight = 640, rate = 10 } = {}) {
  const ffmpeg = findProgram('ffmpeg');
  if (!ffmpeg) throw new Error('harness: no ffmpeg (install Debian\'s ffmpeg)');
  let child = null;
  let failure = null;
  let working = Promise.resolve();
  let stopped = false;
  // Each frame's time is x11grab's own (the wall clock as it took it, which
  // ffmpeg's showinfo reports with the timestamps kept as they came).
  const times = [];
  let index = 0;
  const settlers = new Set();
  const settleAll = () => { for (const s of [...settlers]) s(); };
  const started = (async () => {
    const rect = await findRect();
    const even = (v) => Math.max(2, Math.floor(v / 2) * 2);
    const x = Math.max(0, Math.round(rect.x));
    const y = Math.max(0, Math.round(rect.y));
    const w = even(Math.min(display.width - x, rect.width));
    const h = even(Math.min(display.height - y, rect.height));
    const scale = Math.min(1, maxWidth / w, maxHeight / h);
    const width = even(w * scale);
    const height = even(h * scale);
    const size = width * height * 4;
    child = track(spawn(ffmpeg, [
      '-loglevel', 'info', '-nostdin', '-copyts', '-f', 'x11grab', '-draw_mouse', '0', '-framerate', String(rate),
      '-video_size', `${w}x${h}`, '-i', `${display.display}+${x},${y}`,
      '-vf', `showinfo,scale=${width}:${height}`, '-fps_mode', 'passthrough', '-pix_fmt', 'rgba',
      '-f', 'rawvideo', 'pipe:1',
    ], { stdio: ['ignore', 'pipe', 'pipe'] }));
    let errors = '';
    let line = '';
    child.stderr.on('data', (d) => {
      errors = (errors + d).slice(-4000);
      const lines = (line + d).split('\n');
      line = lines.pop();
      for (const l of lines) {
        const m = /\bn:\s*(\d+)\s+pts:\s*(\d+)/.exec(l);
        if (m) times[Number(m[1])] = Number(m[2]) / 1000;
      }
    });
    // The k-th frame's time, once showinfo has told it (it tells it before
    // the frame is written; the two pipes may still be read out of order).
    // Every frame taken is written (no frame rate kept by dropping or
    // repeating), so the k-th written is the k-th told.
    const timeOf = async (k, arrived) => {
      for (let i = 0; i < 100 && times[k] === undefined && child.exitCode === null; ++i) await delay(10);
      return times[k] === undefined ? arrived : times[k];
    };
    let pending = Buffer.alloc(0);
    child.stdout.on('data', (data) => {
      const at = Date.now();
      pending = pending.length ? Buffer.concat([pending, data]) : data;
      while (pending.length >= size) {
        const rgba = Buffer.from(pending.subarray(0, size));
        pending = pending.subarray(size);
        let png = null;
        const k = index++;
        const frame = {
          at, width, height, rgba, grabbed: true,
          get png() { return png || (png = encodePng(frame)); },
        };
        working = working.then(async () => {
          frame.at = await timeOf(k, at);
          if (!stopped) await see(frame);
        }).catch((error) => { failure = failure || error; })
          .then(() => { lastSeen = frame.at; settleAll(); });
      }
    });
    child.on('exit', (code) => {
      if (!stopped && code) failure = failure || new Error(`harness: ffmpeg ended (${code}): ${errors}`);
      ended = true;
      settleAll();
    });
  })();
  let lastSeen = -Infinity;
  let ended = false;
  return {
    started,
    // Until a frame taken after `time` (ms since 1970) has been seen: what
    // was on the screen up to then has reached see(), however far behind
    // the grabbing is.
    settle(time = Date.now(), { timeout = 20_000 } = {}) {
      return new Promise((resolve) => {
        const check = () => {
          if (!(lastSeen >= time || ended || stopped)) return;
          settlers.delete(check);
          clearTimeout(timer);
          resolve();
        };
        const timer = setTimeout(() => { settlers.delete(check); resolve(); }, timeout);
        settlers.add(check);
        check();
      });
    },
    async stop() {
      stopped = true;
      await started.catch((error) => { failure = failure || error; });
      if (child && child.exitCode === null) {
        const exited = new Promise((resolve) => child.on('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      await working;
      if (failure) throw failure;
    },
  };
}

// ---- Firefox -------------------------------------------------------------

export function findFirefox() {
  const binary = findProgram('firefox-esr', 'PEL_FIREFOX') || findProgram('firefox');
  if (!binary) throw new Error('harness: no firefox-esr on PATH (install Debian\'s firefox-esr, or set PEL_FIREFOX)');
  return binary;
}

// Puppeteer's names of keys are the DOM's, as playwright's; a few differ.
const kPuppeteerKeys = { ' ': 'Space' };

export async function launchFirefox({ autoplay = true, webgl = true, prefs = {}, firefox } = {}) {
  const { default: puppeteer } = await import('puppeteer-core');
  const [display, sound] = await Promise.all([virtualDisplay(), soundServer()]);
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox || findFirefox(),
    headless: false,
    userDataDir: profile,
    protocolTimeout: 180_000,
    timeout: kDefaultTimeout,
    defaultViewport: null,
    env: { ...process.env, ...sound.env, DISPLAY: display.display, MOZ_CRASHREPORTER_DISABLE: '1' },
    extraPrefsFirefox: {
      // The page is the only thing shown: no fullscreen warning or animation.
      'full-screen-api.warning.timeout': 0,
      'full-screen-api.transition-duration.enter': '0 0',
      'full-screen-api.transition-duration.leave': '0 0',
      'media.autoplay.default': autoplay ? 0 : 1,
      'media.autoplay.block-webaudio': !autoplay,
      'media.autoplay.blocking_policy': autoplay ? 0 : 1,
      'webgl.disabled': !webgl,
      'screen.wakelock.enabled': true,
      'browser.shell.checkDefaultBrowser': false,
      ...prefs,
    },
  });
  const initScripts = [];
  const opened = new Set();
  const firstPages = await browser.pages();
  return {
    engine: 'firefox',
    raw: browser,
    addInitScript(script) {
      initScripts.push(typeof script === 'function' ? `(${script.toString()})()` : script);
    },
    async open(url, { width = 1024, height = 768, timeout = kDefaultTimeout } = {}) {
      // A new tab: the one Firefox starts with takes no keys under Xvfb.
      const raw = await browser.newPage();
      for (const p of firstPages.splice(0)) await p.close().catch(() => {});
      await raw.setViewport({ width, height });
      const lines = [];
      raw.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
      raw.on('pageerror', (e) => lines.push({ type: 'pageerror', text: String(e && e.stack || e) }));
      for (const script of initScripts) await raw.evaluateOnNewDocument(script);
      const key = (k) => kPuppeteerKeys[k] || k;
      const driver = {
        evaluate: (text, arg) => raw.evaluate(`Promise.resolve(${text}(${JSON.stringify(arg === undefined ? null : arg)}))`)
          .then((v) => (v === undefined ? null : v)),
        keyDown: (k) => raw.keyboard.down(key(k)),
        keyUp: (k) => raw.keyboard.up(key(k)),
        async click(selector) {
          const box = await raw.evaluate((s) => {
            const e = document.querySelector(s);
            if (!e) return null;
            e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
            const r = e.getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
          }, selector);
          if (!box) throw new Error(`harness: no element ${selector} to click`);
          await raw.mouse.click(box.x, box.y);
        },
        async screenshot(selector) {
          if (!selector) return Buffer.from(await raw.screenshot({ type: 'png' }));
          const element = await raw.$(selector);
          if (!element) throw new Error(`harness: no element ${selector} to take`);
          return Buffer.from(await element.screenshot({ type: 'png' }));
        },
        // The page's viewport on the X screen (Firefox tells it).
        grabScreen: (see, options) => grabScreen(display, () => raw.evaluate(() => ({
          x: window.mozInnerScreenX * devicePixelRatio, y: window.mozInnerScreenY * devicePixelRatio,
          width: innerWidth * devicePixelRatio, height: innerHeight * devicePixelRatio,
        })), see, options),
        consoleLines: async () => lines,
        consoleCache: () => lines,
        close: async () => {
          opened.delete(page);
          await raw.close().catch(() => {});
        },
      };
      const page = enginePage(driver, { engine: 'firefox', raw });
      opened.add(page);
      await raw.goto(url, { timeout, waitUntil: 'load' });
      return page;
    },
    async close() {
      await browser.close().catch(() => {});
      await fs.rm(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKit --------------------------------------------------------------

export function findMiniBrowser() {
  if (process.env.PEL_MINIBROWSER) return process.env.PEL_MINIBROWSER;
  for (const folder of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
    for (const version of ['webkit2gtk-4.1', 'webkitgtk-6.0', 'webkit2gtk-4.0']) {
      const candidate = path.join(folder, version, 'MiniBrowser');
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('harness: no WebKitGTK MiniBrowser (install Debian\'s webkit2gtk-driver)');
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// W3C WebDriver's key values for the keys the tests name.
const kWebDriverKeys = {
  Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Backspace: '\uE003',
  Space: ' ', Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', Delete: '\uE017',
  F1: '\uE031', F2: '\uE032', F3: '\uE033', F4: '\uE034', F5: '\uE035', F11: '\uE03B', F12: '\uE03C',
};
const kElement = 'element-6066-11e4-a52e-4f735466cecf';

export async function launchWebKit({ webgl = true, args = [], minibrowser, registerInitScripts } = {}) {
  const driverBinary = findProgram('WebKitWebDriver', 'PEL_WEBKIT_DRIVER');
  if (!driverBinary) throw new Error('harness: no WebKitWebDriver (install Debian\'s webkit2gtk-driver)');
  const [display, sound] = await Promise.all([virtualDisplay(), soundServer()]);
  const port = await freePort();
  const child = track(spawn(driverBinary, [`--port=${port}`], {
    env: { ...process.env, ...sound.env, DISPLAY: display.display, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  }));
  let driverLog = '';
  child.stderr.on('data', (d) => { driverLog = (driverLog + d).slice(-20_000); });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, where, body) {
    const response = await fetch(base + where, {
      method,
      headers: { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json().catch(() => ({ value: null }));
    if (!response.ok) {
      const value = reply.value || {};
      const error = new Error(`WebDriver ${method} ${where}: ${value.error || response.status}: ` +
                              `${String(value.message || '').slice(0, 500)}`);
      error.webdriver = value.error;
      throw error;
    }
    return reply.value;
  }
  await until(async () => call('GET', '/status').then(() => true, () => false), 'WebKitWebDriver',
              { timeout: 30_000 });
  const browserArgs = ['--automation', `--enable-webgl=${webgl}`, '--enable-fullscreen=true',
                       '--enable-webaudio=true', ...args];
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: minibrowser || findMiniBrowser(), args: browserArgs } } },
  });
  const S = (where) => `/session/${session.sessionId}${where}`;
  await call('POST', S('/timeouts'), { script: 300_000, pageLoad: 120_000, implicit: 0 });
  const initScripts = [`(${kConsoleScript.toString()})()`];
  let consoleLines = [];
  let closed = false;

  // Runs `text` (a function of one argument, maybe async) in the page.
  async function evaluate(text, arg) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => ${text}(arguments[0])).then(
        (value) => done({ value: value === undefined ? null : value }),
        (error) => done({ error: String(error && error.stack || error) }));`;
    const reply = await call('POST', S('/execute/async'), { script, args: [arg === undefined ? null : arg] });
    if (reply && reply.error !== undefined) throw new Error(`in the page: ${reply.error}`);
    return reply ? reply.value : null;
  }
  async function readConsole() {
    if (closed) return consoleLines;
    try {
      const lines = await evaluate('(() => globalThis.pelConsole || [])');
      if (Array.isArray(lines)) consoleLines = lines;
    } catch { /* the page is going */ }
    return consoleLines;
  }
  const held = new Set();
  const keyValue = (k) => kWebDriverKeys[k] || k;
  const keyAction = (type, k) => call('POST', S('/actions'), {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type, value: keyValue(k) }] }],
  });
  async function element(selector) {
    const found = await call('POST', S('/elements'), { using: 'css selector', value: selector });
    if (!found || found.length === 0) throw new Error(`harness: no element ${selector}`);
    return found[0][kElement];
  }
  async function fitViewport(width, height) {
    await call('POST', S('/window/rect'), { x: 0, y: 0, width, height });
    // The window holds the browser's own bars too: grow it by what they take.
    for (let i = 0; i < 3; ++i) {
      const [w, h] = await evaluate('(() => [innerWidth, innerHeight])');
      if (w === width && h === height) return;
      const rect = await call('GET', S('/window/rect'));
      await call('POST', S('/window/rect'), { x: 0, y: 0, width: rect.width + width - w, height: rect.height + height - h });
    }
  }
  const driver = {
    evaluate,
    keyDown: async (k) => { held.add(k); await keyAction('keyDown', k); },
    keyUp: async (k) => { held.delete(k); await keyAction('keyUp', k); },
    async click(selector, force) {
      const id = await element(selector);
      if (!force) {
        await evaluate('((s) => document.querySelector(s).scrollIntoView({ block: "nearest", inline: "nearest" }))',
                       selector);
      }
      await call('POST', S('/actions'), {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', duration: 0, origin: { [kElement]: id }, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
        ] }],
      });
    },
    async screenshot(selector) {
      const where = selector ? S(`/element/${await element(selector)}/screenshot`) : S('/screenshot');
      return Buffer.from(await call('GET', where), 'base64');
    },
    // The page's viewport on the X screen: MiniBrowser's window stands at
    // the screen's origin (no window manager moves it) with its bars above
    // the page, or it is the whole screen in fullscreen.
    grabScreen: (see, options) => grabScreen(display, () => evaluate(`(() => ({
      x: screenX + (outerWidth - innerWidth), y: screenY + (outerHeight - innerHeight),
      width: innerWidth, height: innerHeight }))`), see, options),
    consoleLines: readConsole,
    consoleCache: () => consoleLines,
    async close() {
      // One page to a session: the next open() navigates it anew.
      await call('POST', S('/url'), { url: 'about:blank' }).catch(() => {});
    },
  };
  return {
    engine: 'webkit',
    raw: { call, session, log: () => driverLog },
    addInitScript(script) {
      initScripts.push(typeof script === 'function' ? `(${script.toString()})()` : script);
    },
    async open(url, { width = 1024, height = 768 } = {}) {
      await fitViewport(width, height);
      // The scripts go into the page's HTML, served by the harness's server.
      if (registerInitScripts) registerInitScripts(url, initScripts);
      consoleLines = [];
      await call('POST', S('/url'), { url });
      return enginePage(driver, { engine: 'webkit', raw: { call, session } });
    },
    async close() {
      closed = true;
      await call('DELETE', S('')).catch(() => {});
      child.kill('SIGTERM');
      await new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        const timer = setTimeout(() => { child.kill('SIGKILL'); resolve(); }, 10_000);
        child.on('exit', () => { clearTimeout(timer); resolve(); });
      });
    },
  };
}
