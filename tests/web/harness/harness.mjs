// harness.mjs - drives the pages of the browser build in Debian's headless
// chromium for the tests: a static server on 127.0.0.1, the browser, a page.
//
// Depends on playwright-core (tests/web/package.json, installed by `npm ci` in
// tests/web; it downloads no browser) and a chromium on PATH, or the one
// PEL_CHROMIUM names. Each browser gets a fresh profile of its own and these
// switches: --headless=new, WebGL on SwiftShader through ANGLE, audio allowed to
// start without a gesture (unless asked otherwise), and no background traffic
// of its own.
//
// API (every wait is on a state, with a generous time-out; nothing sleeps):
//
//   const server = await startServer(folder, { overrides, headers, validators })
//       Serves `folder` on http://127.0.0.1:<free port>/. `overrides` maps a
//       path below the folder ("data/1.jpg") to null (answered 404, as if the
//       file were missing) or to a Buffer (served instead of the file).
//       `headers` are added to every answer (say, cross-origin isolation's).
//       Every answer says Cache-Control: no-store, unless `validators`: then
//       it says no-cache and gives an ETag, and a request that names that
//       ETag (If-None-Match) is answered 304, as a static server lets a
//       browser keep a file and ask whether it is still good.
//       server.url is the address with its trailing "/"; server.requests lists
//       the paths asked for; server.answers lists { path, status,
//       conditional } for each (conditional: the request named an ETag);
//       await server.close().
//   const browser = await launchBrowser({ args, chromium, autoplay, listen, touch })
//       Extra switches and another chromium binary, both optional.
//       autoplay: false starts chromium without
//       --autoplay-policy=no-user-gesture-required, so an audio context plays
//       only as the browser's own rule lets it (after the viewer's press), as
//       for a viewer, and its pages' evaluate and waitFor run without the
//       user activation playwright's own give (so that only real keys, clicks
//       and taps count as the viewer's); the default keeps the switch. listen: true records what
//       every page plays (sound_tap.mjs: soundRecording(page)). touch: true
//       gives the pages a touch screen (page.raw.touchscreen.tap(x, y),
//       page.raw.tap(selector)).
//       await browser.close() ends it and removes its profile;
//       browser.context is its playwright BrowserContext (addInitScript...).
//   const page = await browser.open(url, { width, height, timeout })
//       A new page of width x height CSS pixels (default 1024 x 768) loaded
//       from url; its console and uncaught errors are collected from the start.
//     await page.waitFor(fn, arg, { timeout })   fn runs in the page (a function
//         or an expression string) until it returns a truthy value, which is
//         returned; the time-out (default 60 s) throws with the console so far.
//     await page.waitForText(text, { timeout })  until the console has a line
//         holding `text` (a string, or a RegExp the line matches); returns
//         that line.
//     await page.evaluate(fn, arg)               runs fn in the page.
//     await page.press(key)                      a key as playwright names it
//         ("Enter", "Escape", "Tab", "ArrowDown", "F1", "a"), to the focus.
//     await page.click(selector)                 a real mouse click on it.
//     await page.screenshot(path, { selector })  a PNG of the page, or of one
//         element, written to path (when given) and returned as a Buffer.
//     await page.readFile(path)                  a Buffer of a file in the
//         page's emscripten file system (Module.FS, or a global FS); null when
//         the file does not exist.
//     page.console                               [{ type, text }] so far,
//         uncaught errors as type "pageerror".
//     page.consoleText()                         those lines joined, for a
//         failure message.
//     page.raw                                   the playwright Page itself.
//     await page.close()
//   await withBrowser(async (browser) => { ... }, options)
//       launchBrowser, the function, and close whatever happens.
//   Engines: launchBrowser({ engine }) drives "chromium" (the default, or
//   PEL_WEB_ENGINE), "firefox" (Debian's firefox-esr) or "webkit" (WebKitGTK's
//   MiniBrowser), the last two windowed on an Xvfb and playing to a PulseAudio
//   of the test's own (engines.mjs). Every page gives the calls above, and:
//     page.engine                                its engine's name.
//     await page.keyDown(key), page.keyUp(key)   a key held and let go.
//     await page.click(selector, { force })      force: no check that the
//         element takes the click (a disabled button).
//     const screen = page.watchScreen(see)       the page's frames as the
//         browser shows them, see({ png, at }) for each (at: ms since 1970;
//         chromium's screencast and its timestamps, elsewhere the X screen
//         grabbed, the pixels given too: { width, height, rgba });
//         await screen.settle(): until what the screen showed now has been
//         seen; await screen.stop().
//   and every browser:
//     browser.engine
//     await browser.addInitScript(fn)            fn runs in every page opened
//         after this, before the page's own scripts (webkit: put into the
//         page's HTML by the server above, so for its pages only).
//   launchBrowser's options for every engine: autoplay (false: the browser's
//   own rule decides when an audio context may play), listen (the sound tap),
//   webgl (false: the browser offers no WebGL: chromium --disable-webgl,
//   Firefox's webgl.disabled, MiniBrowser --enable-webgl=false).
//   recordSink() (firefox and webkit): what their sound server plays, from
//   its null sink's monitor; await recording.stop() -> { rate, channels,
//   frames, startedAt }.
//
//   decodePng(buffer) -> { width, height, rgba }
//       The pixels of a screenshot (8-bit RGB or RGBA PNG, as chromium writes
//       them), rows from the top, four bytes a pixel.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { chromium as playwrightChromium } from 'playwright-core';

import { kEngines, launchFirefox, launchWebKit } from './engines.mjs';
import { kSoundTapScript } from './sound_tap.mjs';

export { kEngines, recordSink } from './engines.mjs';

export { contextTimeAt, kSoundTapScript, outputTimestampsHold, soundRecording, wavBytes } from './sound_tap.mjs';

const kDefaultTimeout = 60_000;

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
};

// The path below the served folder that a request names, or null when it
// leaves the folder.
function requestedPath(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  } catch {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const relative = path.posix.normalize(name).replace(/^\/+/, '');
  if (relative.startsWith('..') || relative.includes('\0')) return null;
  const full = path.join(root, relative);
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  return { relative, full };
}

// The servers running, by origin: a browser that cannot run scripts before
// a page's own (WebKit's WebDriver) has them put into the page's HTML.
const kServers = new Map();

export function registerInitScripts(url, scripts) {
  let origin;
  try {
    origin = new URL(url).origin;
  } catch {
    return false;
  }
  const server = kServers.get(origin);
  if (!server) return false;
  server.initScripts = [...scripts];
  return true;
}

// An HTML page with `scripts` first in its head.
function withScripts(body, scripts) {
  if (!scripts || scripts.length === 0) return body;
  const tags = scripts.map((s) => `<script>${s.replace(/<\/script/gi, '<\\/script')}</script>`).join('');
  const text = body.toString('utf8');
  const head = text.search(/<head[^>]*>/i);
  if (head < 0) return Buffer.from(tags + text, 'utf8');
  const at = head + text.slice(head).indexOf('>') + 1;
  return Buffer.from(text.slice(0, at) + tags + text.slice(at), 'utf8');
}

// A validator of a file's version: its size and time, or an override's bytes.
const etagOf = (stat, body) => (body
  ? `"${createHash('sha1').update(body).digest('hex').slice(0, 16)}"`
  : `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`);

export async function startServer(folder, { overrides = {}, headers: extraHeaders = {}, validators = false } = {}) {
  const root = path.resolve(folder);
  const requests = [];
  const answers = [];
  const state = { initScripts: [] };
  const server = http.createServer(async (request, response) => {
    const target = requestedPath(root, request.url);
    const conditional = validators && request.headers['if-none-match'] !== undefined;
    const answer = (code) => {
      if (target) answers.push({ path: target.relative, status: code, conditional });
    };
    const fail = (code) => {
      answer(code);
      response.writeHead(code, { 'Content-Type': 'text/plain' });
      response.end(`${code}\n`);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405);
    if (target === null) return fail(404);
    requests.push(target.relative);
    const headers = {
      'Content-Type': kContentTypes[path.extname(target.relative).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': validators ? 'no-cache' : 'no-store',
      ...extraHeaders,
    };
    const html = headers['Content-Type'].startsWith('text/html');
    // 200 with the body, or 304 when the browser holds this version already.
    const send = (body, length, etag) => {
      if (validators) {
        headers.ETag = etag;
        if (request.headers['if-none-match'] === etag) {
          answer(304);
          response.writeHead(304, headers);
          return response.end();
        }
      }
      answer(200);
      response.writeHead(200, { ...headers, 'Content-Length': length });
      if (request.method === 'HEAD') return response.end();
      if (body) return response.end(body);
      createReadStream(target.full).pipe(response);
    };
    if (Object.prototype.hasOwnProperty.call(overrides, target.relative)) {
      let body = overrides[target.relative];
      if (body === null) return fail(404);
      if (html) body = withScripts(body, state.initScripts);
      return send(body, body.length, etagOf(null, body));
    }
    let stat;
    try {
      stat = await fs.stat(target.full);
    } catch {
      return fail(404);
    }
    if (!stat.isFile()) return fail(404);
    if (html && state.initScripts.length > 0) {
      const body = withScripts(await fs.readFile(target.full), state.initScripts);
      return send(body, body.length, etagOf(null, body));
    }
    send(null, stat.size, etagOf(stat));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  const origin = `http://127.0.0.1:${port}`;
  kServers.set(origin, state);
  return {
    url: `${origin}/`,
    port,
    requests,
    answers,
    close: () =>
      new Promise((resolve) => {
        kServers.delete(origin);
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

// Debian's chromium: PEL_CHROMIUM, else the first "chromium" on PATH.
export function findChromium() {
  if (process.env.PEL_CHROMIUM) return process.env.PEL_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  const binary = found.stdout.trim();
  if (found.status !== 0 || binary === '') {
    throw new Error('harness: no chromium on PATH (install Debian\'s chromium, or set PEL_CHROMIUM)');
  }
  return binary;
}

export const kAutoplaySwitch = '--autoplay-policy=no-user-gesture-required';

export const kChromiumSwitches = [
  '--headless=new',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  kAutoplaySwitch,
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// Runs fn(arg) (or an expression string) in the page through the DevTools
// protocol as the page's own script would, without the user activation that
// playwright's evaluation gives the page: a page run without the autoplay
// switch must see only the viewer's real input as a gesture.
function quietEvaluator(raw) {
  let session = null;
  return async (fn, arg) => {
    session = session || raw.context().newCDPSession(raw);
    const cdp = await session;
    const expression = typeof fn === 'function'
      ? `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})` : String(fn);
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true, userGesture: false,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    }
    return result.value;
  };
}

function wrapPage(raw, { quiet = false } = {}) {
  const consoleLines = [];
  raw.on('console', (message) => consoleLines.push({ type: message.type(), text: message.text() }));
  raw.on('pageerror', (error) => consoleLines.push({ type: 'pageerror', text: String(error && error.stack || error) }));
  const consoleText = () => consoleLines.map((l) => `[${l.type}] ${l.text}`).join('\n');
  const evaluate = quiet ? quietEvaluator(raw) : (fn, arg) => raw.evaluate(fn, arg);
  // Polls evaluate every 50 ms until it gives a truthy value (a page that is
  // navigating between two polls is asked again).
  const pollQuietly = async (fn, arg, timeout) => {
    const deadline = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await evaluate(fn, arg);
      } catch (error) {
        if (!/context|navigat|destroyed/i.test(String(error))) throw error;
      }
      if (value) return value;
      if (Date.now() > deadline) throw new Error('time-out');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };

  const page = {
    raw,
    console: consoleLines,
    consoleText,
    async waitFor(fn, arg, { timeout = kDefaultTimeout } = {}) {
      try {
        if (quiet) return await pollQuietly(fn, arg, timeout);
        const handle = await raw.waitForFunction(fn, arg, { timeout, polling: 50 });
        return await handle.jsonValue();
      } catch (error) {
        throw new Error(`harness: waited ${timeout} ms for ${String(fn).slice(0, 200)}: ${error.message}\n` +
                        `console:\n${consoleText()}`);
      }
    },
    async waitForText(text, { timeout = kDefaultTimeout } = {}) {
      const matches = (line) => (text instanceof RegExp ? text.test(line) : line.includes(text));
      const earlier = consoleLines.find((l) => matches(l.text));
      if (earlier) return earlier.text;
      return await new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          raw.off('console', listener);
          reject(new Error(`harness: waited ${timeout} ms for "${text}" on the console:\n${consoleText()}`));
        }, timeout);
        const listener = (message) => {
          if (!matches(message.text())) return;
          clearTimeout(timer);
          raw.off('console', listener);
          resolve(message.text());
        };
        raw.on('console', listener);
      });
    },
    engine: 'chromium',
    evaluate,
    press: (key) => raw.keyboard.press(key),
    keyDown: (key) => raw.keyboard.down(key),
    keyUp: (key) => raw.keyboard.up(key),
    click: (selector, { force = false } = {}) => raw.click(selector, force ? { force: true } : {}),
    // The page's frames as chromium composes them (its screencast), each with
    // chromium's own time stamp of it.
    watchScreen(see, { maxWidth = 640, maxHeight = 640 } = {}) {
      let working = Promise.resolve();
      let failure = null;
      const started = raw.context().newCDPSession(raw).then(async (cdp) => {
        cdp.on('Page.screencastFrame', ({ data, metadata, sessionId }) => {
          cdp.send('Page.screencastFrameAck', { sessionId }).catch(() => {});
          const frame = { png: Buffer.from(data, 'base64'), at: metadata.timestamp * 1000 };
          working = working.then(() => see(frame)).catch((error) => { failure = failure || error; });
        });
        await cdp.send('Page.startScreencast', { format: 'png', maxWidth, maxHeight, everyNthFrame: 1 });
        return cdp;
      });
      return {
        started,
        // Chromium's screencast is not behind the page by more than a frame.
        settle: async () => { await started; await working; },
        grabbed: false,
        async stop() {
          const cdp = await started;
          await cdp.send('Page.stopScreencast').catch(() => {});
          await working;
          await cdp.detach().catch(() => {});
          if (failure) throw failure;
        },
      };
    },
    async screenshot(file, { selector } = {}) {
      const target = selector ? raw.locator(selector) : raw;
      const png = await target.screenshot({ type: 'png' });
      if (file) await fs.writeFile(file, png);
      return png;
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
      return base64 === null ? null : Buffer.from(base64, 'base64');
    },
    close: () => raw.close(),
  };
  return page;
}

// The engine the tests run in when they name none: PEL_WEB_ENGINE, or chromium.
export const kEngine = process.env.PEL_WEB_ENGINE || 'chromium';
if (!kEngines.includes(kEngine)) throw new Error(`harness: PEL_WEB_ENGINE names no engine of ${kEngines}: ${kEngine}`);

export async function launchBrowser({ engine = kEngine, args = [], chromium, autoplay = true, listen = false,
                                      touch = false, webgl = true, ...rest } = {}) {
  if (engine === 'firefox' || engine === 'webkit') {
    const browser = engine === 'firefox'
      ? await launchFirefox({ autoplay, webgl, ...rest })
      : await launchWebKit({ webgl, args, registerInitScripts, ...rest });
    // The tap asks these engines for no output timestamps (sound_tap.mjs).
    if (listen) browser.addInitScript(`(${kSoundTapScript.toString()})(${JSON.stringify({ outputTimestamps: false })})`);
    return browser;
  }
  if (engine !== 'chromium') throw new Error(`harness: no engine "${engine}"`);
  if (!webgl) args = ['--disable-webgl', ...args];
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-chromium-'));
  const switches = kChromiumSwitches.filter((s) => autoplay || s !== kAutoplaySwitch);
  // A persistent context is the one way to give the browser a profile folder
  // of our own; it is new for every launch and removed by close().
  const context = await playwrightChromium.launchPersistentContext(profile, {
    executablePath: chromium || findChromium(),
    headless: true,
    args: [...switches, ...args],
    viewport: null,
    hasTouch: touch,
    timeout: kDefaultTimeout,
  });
  if (listen) await context.addInitScript(kSoundTapScript);
  const pages = [];
  return {
    engine: 'chromium',
    context,
    addInitScript: (script) => context.addInitScript(script),
    async open(url, { width = 1024, height = 768, timeout = kDefaultTimeout } = {}) {
      const raw = await context.newPage();
      await raw.setViewportSize({ width, height });
      const page = wrapPage(raw, { quiet: !autoplay });
      pages.push(page);
      await raw.goto(url, { timeout, waitUntil: 'load' });
      return page;
    },
    async close() {
      await context.close().catch(() => {});
      await fs.rm(profile, { recursive: true, force: true });
    },
  };
}

export async function withBrowser(body, options) {
  const browser = await launchBrowser(options);
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// The PNG filters' Paeth predictor.
function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

export function decodePng(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('decodePng: not a PNG');
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      const colourType = body[9];
      if (depth !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) {
        throw new Error(`decodePng: only 8-bit RGB or RGBA without interlacing (depth ${depth}, type ${colourType})`);
      }
      channels = colourType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba[i * 4] = rows[i * channels];
    rgba[i * 4 + 1] = rows[i * channels + 1];
    rgba[i * 4 + 2] = rows[i * channels + 2];
    rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return { width, height, rgba };
}
