// show_page.mjs - what the end-to-end tests of the page share: the built page
// (PEL_WEB_BIN_DIR: the folder with index.html, pelorama.js and data/) served
// on 127.0.0.1, loaded in the engine the harness drives (PEL_WEB_ENGINE:
// chromium, firefox or webkit), and waited on
// by what the page shows: its state (document.body.dataset.state), the setup
// dialog and its controls, the message boxes, the display window's frames, and
// after the show the two run logs, byte for byte. The page is opened with
// the tests' hooks (its address's "test-hooks": platform/web/page/loader.js),
// which these helpers read.
import assert from 'node:assert/strict';
import { promises as fs, readFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

import { decodePng, kEngine, startServer } from '../harness/harness.mjs';

export { kEngine };

export const kBinDir = process.env.PEL_WEB_BIN_DIR || '';

// The show's files as the built page names them (its show_files.js, written
// from cmake/show-files.cmake): { data: [names in data/], face: { url, path } }.
let showFilesRead = null;
export function showFiles() {
  if (!showFilesRead) {
    assert.ok(kBinDir, 'PEL_WEB_BIN_DIR names no folder: it must hold the built page');
    const sandbox = {};
    vm.runInNewContext(readFileSync(path.join(kBinDir, 'show_files.js'), 'utf8'), sandbox);
    assert.ok(sandbox.pelShowFiles && Array.isArray(sandbox.pelShowFiles.data) && sandbox.pelShowFiles.face,
              'show_files.js names no files');
    showFilesRead = sandbox.pelShowFiles;
  }
  return showFilesRead;
}

// The page's address on `server`, with the tests' hooks (or without).
export const showUrl = (server, { testHooks = true } = {}) => `${server.url}${testHooks ? '?test-hooks' : ''}`;

// The cases that run in chromium alone: a test's options in the other engines
// skip it, with the reason.
export const chromiumOnly = { skip: kEngine !== 'chromium' && `in chromium alone (this run: ${kEngine})` };

// Screenshots are kept here for a person to look at beside the native run's.
export const kShotsDir = process.env.PEL_WEB_SHOTS_DIR || path.join(process.cwd(), 'e2e-shots');

// The logs' fixed lines (the program's own, as the Linux scripts compare them).
export const kLog = {
  initStart: '*-----------------------------------*\n*---------Halvo engin log-----------*\n\n-- create window...  OK\n',
  initRenderer: '-- load texture...   OK\n-- load object ...   OK\n',
  initEnd: '-- close window...   OK\n\n*-----------Halvo end log-----------*\n',
  errorStart: '*-----------------------------------*\n*-------Halvo error engin log-------*\n\n',
  errorEnd: '*--------Halvo end error log--------*\n',
  rendererFailed: "--  ERROR: Can't load texture or music\n --  ERROR: Window error\n",
};

// Template 101 as the setup dialog must show it: every control, in template
// order, with its id, kind, label as shown, and rectangle in dialog units.
export const kDialogUnits = { width: 143, height: 190 };
export const kControls = [
  { id: 1, kind: 'push', label: 'PLAY!!!', rect: [6, 158, 50, 14], isDefault: true },
  { id: 2, kind: 'push', label: 'Close', rect: [86, 158, 50, 14] },
  { id: -1, kind: 'group', label: 'screen mode', rect: [71, 70, 65, 43] },
  { id: -1, kind: 'group', label: 'bits', rect: [6, 113, 66, 43] },
  { id: -1, kind: 'group', label: 'Resulution', rect: [6, 70, 66, 43] },
  { id: -1, kind: 'static', label: null, rect: [4, 175, 136, 8] },  // the credit line: its wording is free
  { id: -1, kind: 'static', label: 'v.0.9', rect: [62, 164, 17, 8] },
  { id: 1001, kind: 'check', label: 'Show FPS', rect: [81, 124, 49, 10] },
  { id: -1, kind: 'group', label: 'other', rect: [71, 113, 66, 43] },
  { id: 1004, kind: 'radio', label: '1024&864', rect: [16, 78, 48, 9] },
  { id: 1003, kind: 'radio', label: '800&600', rect: [16, 88, 44, 10] },
  { id: 1012, kind: 'radio', label: '1152&864', rect: [16, 98, 48, 10] },
  { id: 1033, kind: 'radio', label: 'fullscreen', rect: [81, 81, 46, 10] },
  { id: 1007, kind: 'radio', label: 'window', rect: [81, 91, 40, 10] },
  { id: 1008, kind: 'radio', label: '32', rect: [15, 123, 24, 10] },
  { id: 1009, kind: 'radio', label: '16', rect: [15, 133, 24, 10] },
  { id: 1010, kind: 'radio', label: '8', rect: [15, 143, 20, 10] },
];

// What the page is left with and what it was asked for: the server's
// overrides map a data file to null (missing) or to other bytes (damaged).
// The page has the tests' hooks unless `testHooks` is false.
export async function openShow(browser, { overrides = {}, width = 1024, height = 768, testHooks = true,
                                          validators = false } = {}) {
  assert.ok(kBinDir, 'PEL_WEB_BIN_DIR names no folder: it must hold the built page');
  const served = {};
  for (const [name, body] of Object.entries(overrides)) served[`data/${name}`] = body;
  const server = await startServer(kBinDir, { overrides: served, validators });
  const page = await browser.open(showUrl(server, { testHooks }), { width, height });
  const show = {
    page,
    server,
    async close() {
      await page.close().catch(() => {});
      await server.close();
    },
  };
  return show;
}

// The dialog once it is shown and takes input (it queues what comes before
// its loop runs, so nothing typed after this is lost).
export async function waitForDialog(page) {
  await page.waitFor(() => {
    const dialog = document.querySelector('.pel-dialog');
    return document.body.dataset.state === 'dialog' && dialog && dialog.style.visibility !== 'hidden' &&
        dialog.querySelectorAll('.pel-control').length > 0;
  });
}

// What the dialog's buttons show: { id: { checked, disabled } }.
export async function buttonStates(page) {
  return page.evaluate(() => {
    const states = {};
    for (const e of document.querySelectorAll('.pel-dialog .pel-control[data-id]')) {
      if (e.dataset.id === '-1') continue;
      states[e.dataset.id] = { checked: e.getAttribute('aria-checked') === 'true',
                               disabled: e.getAttribute('aria-disabled') === 'true' };
    }
    return states;
  });
}

// Waits until the dialog's buttons show what `expected` says ({ id: {checked,
// disabled} }, any subset); the dialog takes its input in its own loop, so
// what a key or click did shows a moment later.
export async function waitForButtons(page, expected, why) {
  try {
    await page.waitFor((want) => {
      for (const [id, state] of Object.entries(want)) {
        const e = document.querySelector(`.pel-dialog .pel-control[data-id="${id}"]`);
        if (!e) return false;
        if (state.checked !== undefined && (e.getAttribute('aria-checked') === 'true') !== state.checked) return false;
        if (state.disabled !== undefined && (e.getAttribute('aria-disabled') === 'true') !== state.disabled) return false;
      }
      return true;
    }, expected, { timeout: 20_000 });
  } catch (error) {
    assert.fail(`${why}: the buttons show ${JSON.stringify(await buttonStates(page))}, ` +
                `expected ${JSON.stringify(expected)}`);
  }
}

// The id of the dialog control that has the keyboard's focus, or null.
export async function focusedControl(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return e && e.closest('.pel-dialog') && e.dataset.id !== undefined ? Number(e.dataset.id) : null;
  });
}

export async function waitForFocus(page, id, why) {
  try {
    await page.waitFor((want) => {
      const e = document.activeElement;
      return e && e.closest('.pel-dialog') && Number(e.dataset.id) === want;
    }, id, { timeout: 20_000 });
  } catch (error) {
    assert.fail(`${why}: the focus is on ${await focusedControl(page)}, expected ${id}`);
  }
}

export const clickControl = (page, id) => page.click(`.pel-dialog .pel-control[data-id="${id}"]`);

// The message box once it is shown: { caption, text, buttons: [labels] }.
export async function waitForMessageBox(page, { timeout } = {}) {
  await page.waitFor(() => !!document.querySelector('dialog.pel-message-box[open]'), undefined, { timeout });
  return page.evaluate(() => {
    const box = document.querySelector('dialog.pel-message-box[open]');
    return {
      caption: box.dataset.caption,
      text: box.querySelector('.pel-text').textContent,
      buttons: [...box.querySelectorAll('.pel-buttons button')].map((b) => b.textContent),
      icon: (box.querySelector('.pel-icon') || { getAttribute: () => '' }).getAttribute('class'),
      closeBox: !!box.querySelector('.pel-close-box'),
    };
  });
}

export const messageBoxOpen = (page) => page.evaluate(() => !!document.querySelector('dialog.pel-message-box[open]'));

// The display window: its canvas element's state, or null when there is none
// shown.
export async function displayWindow(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('canvas.pel-display');
    const frame = canvas && canvas.closest('.pel-window');
    if (!canvas || !frame || frame.hidden) return null;
    const r = canvas.getBoundingClientRect();
    return {
      width: canvas.width,
      height: canvas.height,
      cssWidth: Math.round(r.width),
      cssHeight: Math.round(r.height),
      left: Math.round(r.left),
      top: Math.round(r.top),
      framed: frame.classList.contains('pel-framed'),
      fullscreen: frame.classList.contains('pel-fullscreen'),
      browserFullscreen: !!document.fullscreenElement,
      title: (frame.querySelector('.pel-title') || {}).textContent || null,
    };
  });
}

export async function waitForDisplayWindow(page) {
  await page.waitFor(() => {
    const canvas = document.querySelector('canvas.pel-display');
    const frame = canvas && canvas.closest('.pel-window');
    return document.body.dataset.state === 'show' && frame && !frame.hidden;
  });
  return displayWindow(page);
}

// The program's end: state "ended"; its outcome, exit status, logs (Buffers,
// null for a file not written) and what it wrote to its standard streams.
export async function waitForEnd(page, { timeout = 120_000 } = {}) {
  await page.waitFor(() => document.body.dataset.state === 'ended', undefined, { timeout });
  return page.evaluate(() => {
    const logs = {};
    for (const [name, bytes] of Object.entries(window.peloramaLogs || {})) logs[name] = bytes && Array.from(bytes);
    return {
      outcome: document.body.dataset.outcome,
      exitStatus: document.body.dataset.exitStatus,
      logs,
      output: (window.peloramaOutput || []).map((l) => `${l.stream}: ${l.text}`),
    };
  }).then((end) => {
    for (const name of Object.keys(end.logs)) end.logs[name] = end.logs[name] && Buffer.from(end.logs[name]);
    return end;
  });
}

// Both logs hold exactly these texts.
export function expectLogs(end, initText, errorText, why) {
  const show = (b) => (b === null || b === undefined ? '(not written)' : JSON.stringify(b.toString('latin1')));
  for (const [name, text] of [['Initialization.txt', initText], ['error.txt', errorText]]) {
    const bytes = end.logs[name];
    assert.ok(bytes && bytes.equals(Buffer.from(text, 'latin1')),
              `${why}: ${name} holds ${show(bytes)}, expected ${JSON.stringify(text)}`);
  }
  assert.equal(end.exitStatus, '0', `${why}: exit status`);
}

// What a region of a frame holds (fractions of the width and height): the
// share of pixels that are not near black, and that `test` accepts.
export function regionStats(frame, [x0, y0, x1, y1], test = () => false) {
  let lit = 0;
  let matching = 0;
  let count = 0;
  for (let y = Math.floor(y0 * frame.height); y < Math.floor(y1 * frame.height); ++y) {
    for (let x = Math.floor(x0 * frame.width); x < Math.floor(x1 * frame.width); ++x) {
      const i = (y * frame.width + x) * 4;
      const [r, g, b] = [frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]];
      if (r + g + b > 60) ++lit;
      if (test(r, g, b)) ++matching;
      ++count;
    }
  }
  return { lit: lit / count, matching: matching / count };
}

// What a frame shows, by the show's scenes: the tunnel (its blue-green tiles
// over much of the picture), the end picture (a purple sky over most of it,
// hardly any tile), black (before the clock's first tick, and its last second;
// the top strip, where the FPS line is, left out), or something else.
export const isTile = (r, g, b) => b > 60 && g > r + 10 && b > r + 10;
export const isSky = (r, g, b) => b > 40 && r > g + 10 && b > g + 15;
export function sceneOf(frame) {
  if (regionStats(frame, [0, 0.1, 1, 1]).lit < 0.01) return 'black';
  const tiles = regionStats(frame, [0, 0, 1, 1], isTile).matching;
  const sky = regionStats(frame, [0, 0, 1, 1], isSky).matching;
  if (sky > 0.4 && tiles < 0.05) return 'end';
  if (tiles > 0.2) return 'tunnel';
  return 'other';
}

// The FPS line's place (the top left) and colour there: the yellow text
// tinted by whatever texture the frame bound last, orange to red.
export const kFpsRegion = [0, 0, 0.5, 0.07];
export const isFpsText = (r, g, b) => r > 120 && r > b + 80 && g < r;

export async function saveShot(name, png) {
  await fs.mkdir(kShotsDir, { recursive: true });
  await fs.writeFile(path.join(kShotsDir, name), png);
}

// The part of a frame of the page that the display window's canvas covers
// (a CSS-pixel rectangle of the page, the frame `scale` frame pixels a CSS
// pixel).
function crop(frame, rect, scale) {
  const x0 = Math.max(0, Math.round(rect.x * scale));
  const y0 = Math.max(0, Math.round(rect.y * scale));
  const width = Math.min(frame.width - x0, Math.round(rect.width * scale));
  const height = Math.min(frame.height - y0, Math.round(rect.height * scale));
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    frame.rgba.copy(rgba, y * width * 4, ((y0 + y) * frame.width + x0) * 4, ((y0 + y) * frame.width + x0 + width) * 4);
  }
  return { width, height, rgba };
}

// The show's frames as the page composes them (chromium's screencast of the
// page, one picture for each frame it shows, while this takes them), from now
// until the display window is gone or `until` says enough; each is passed to
// `see` with its scene: see({ png, width, height, rgba }, scene), the pixels
// those of the canvas, `png` the whole page.
export async function watchFrames(page, see, { until = () => false, limit = 120_000 } = {}) {
  const rect = await page.evaluate(() => {
    const canvas = document.querySelector('canvas.pel-display');
    if (!canvas || document.body.dataset.state !== 'show') return null;
    const r = canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, pageWidth: window.innerWidth };
  });
  if (!rect) return;
  // When the show's window went (ms since 1970): the frames taken after it
  // are the page's, not the show's.
  await page.evaluate(() => {
    window.pelShowLeftAt = null;
    new MutationObserver((changes, observer) => {
      if (document.body.dataset.state === 'show') return;
      window.pelShowLeftAt = performance.timeOrigin + performance.now();
      observer.disconnect();
    }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  });
  let cut = Infinity;
  const pending = [];
  let wake = null;
  const screen = page.watchScreen((shot) => {
    pending.push(shot);
    // Behind: the newest frames count. Chromium's screencast sends a frame
    // for each the page composes; the X screen's frames (other engines) come
    // ten a second, and each counts, however late it comes.
    if (pending.length > (shot.grabbed ? 200 : 8)) pending.shift();
    if (wake) wake();
  });
  const start = Date.now();
  let settled = false;
  try {
    for (;;) {
      if (until()) return;
      if (Date.now() - start > limit) assert.fail(`the show was still running after ${limit} ms`);
      if (pending.length === 0) {
        const state = await page.evaluate(() => document.body.dataset.state).catch(() => 'gone');
        if (state !== 'show') {
          // The frames shown up to the window's end, however far behind
          // their taking is.
          if (settled) return;
          settled = true;
          const left = await page.evaluate(() => window.pelShowLeftAt).catch(() => null);
          if (left) cut = left;
          await screen.settle(left || Date.now());
          continue;
        }
        // A new frame, or a look at the page's state again.
        await new Promise((resolve) => {
          wake = resolve;
          setTimeout(resolve, 250);
        });
        wake = null;
        continue;
      }
      const shot = pending.shift();
      if (shot.grabbed && shot.at >= cut) continue;
      const whole = shot.rgba ? shot : decodePng(shot.png);
      const frame = crop(whole, rect, whole.width / rect.pageWidth);
      see({ get png() { return shot.png; }, ...frame }, sceneOf(frame));
    }
  } finally {
    await screen.stop().catch(() => {});
  }
}

// Escape pressed as a person presses it, and the program's end. The show
// tests the key's state between frames, as the desktop's does: a press and
// release that both land between two frames is not seen, so the key is held
// until the program has ended or has drawn ten frames with it down. Then it
// is let go: Firefox keeps an Escape pressed in its fullscreen for itself
// and leaves fullscreen as it is let go, which the show takes as Escape.
export async function holdEscapeUntilEnd(page, { timeout } = {}) {
  const since = await swapCount(page);
  await page.keyDown('Escape');
  try {
    await page.waitFor((n) => document.body.dataset.state === 'ended' || !window.Module || !Module.pelFrames ||
                              Module.pelFrames.count >= n + 10, since, { timeout });
  } finally {
    await page.keyUp('Escape').catch(() => {});
  }
  return waitForEnd(page, { timeout });
}

// Every message box the page shows from now on ({ caption, text }), kept in
// the page as window.boxesSeen.
export const recordBoxes = (page) => page.evaluate(() => {
  window.boxesSeen = [];
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (node.matches && node.matches('dialog.pel-message-box')) {
          window.boxesSeen.push({ caption: node.dataset.caption, text: node.querySelector('.pel-text').textContent });
        }
      }
    }
  }).observe(document.body, { childList: true, subtree: true });
});

// Counts what the program draws from now on: every WebGL draw call the page
// makes (the GL emulation's immediate mode ends in these), as
// window.drawsSeen.
export const countDraws = (page) => page.evaluate(() => {
  window.drawsSeen = 0;
  for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!type) continue;
    for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                        'drawRangeElements']) {
      const original = type.prototype[name];
      if (!original) continue;
      type.prototype[name] = function (...args) {
        ++window.drawsSeen;
        return original.apply(this, args);
      };
    }
  }
});

// The page hidden or shown again, as the browser does when its tab goes to
// the background or its window is minimised: document.hidden and
// document.visibilityState change and "visibilitychange" is fired. Headless
// chromium here keeps every page visible (a minimised window, a tab put in
// front and a frozen page all leave it "visible"), so the page's view of it
// is set here.
export const setPageHidden = (page, hidden) => page.evaluate((hide) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hide });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// The program's swaps so far (Module.pelFrames.count).
export const swapCount = (page) => page.evaluate(() => (window.Module && Module.pelFrames ? Module.pelFrames.count : 0));

// Waits until the program has swapped `more` times after `since` swaps.
export async function waitForSwaps(page, since, more) {
  await page.waitFor(([from, n]) => window.Module && Module.pelFrames && Module.pelFrames.count >= from + n,
                     [since, more]);
}
