// touch_test.mjs - the page on a touch screen: chromium's touch emulation (a
// page that has touch, and taps: touchstart, touchend and the click the
// browser makes of them, no mouse), started without the autoplay switch.
// - PLAY, Close, the dialog's close box, the show window's close control and
//   a message box's button each do their work when tapped;
// - the show's sound, held back by the browser (the show started by no press
//   of the viewer's), plays from the viewer's first tap;
// - the dialog and a message box stay whole on the page when it is made
//   smaller or turned (portrait to landscape and back), and still take taps
//   there.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, startServer } from '../harness/harness.mjs';
import {
  buttonStates, kBinDir, showUrl, waitForButtons, waitForDialog, waitForDisplayWindow, waitForEnd, waitForMessageBox,
} from './show_page.mjs';

let browser;
before(async () => { browser = await launchBrowser({ autoplay: false, listen: true, touch: true }); });
after(async () => { await browser.close(); });

async function openPage({ overrides = {}, width = 768, height = 1024 } = {}) {
  assert.ok(kBinDir, 'PEL_WEB_BIN_DIR names no folder: it must hold the built page');
  const served = {};
  for (const [name, body] of Object.entries(overrides)) served[`data/${name}`] = body;
  const server = await startServer(kBinDir, { overrides: served });
  const page = await browser.open(showUrl(server), { width, height });
  // What reached the page as input, by kind: no mouse but the browser's own
  // from a tap.
  await page.evaluate(() => {
    window.inputSeen = [];
    for (const type of ['touchstart', 'touchend', 'mousedown', 'click']) {
      window.addEventListener(type, (event) => window.inputSeen.push(type), true);
    }
  });
  return {
    page,
    async close() {
      await page.close().catch(() => {});
      await server.close();
    },
  };
}

const tapControl = (page, id) => page.raw.tap(`.pel-dialog .pel-control[data-id="${id}"]`);

// A tap, and the touch events it gave (so a test cannot pass by a mouse).
async function tap(page, selector) {
  await page.evaluate(() => { window.inputSeen.length = 0; });
  await page.raw.tap(selector);
  const seen = await page.evaluate(() => [...window.inputSeen]);
  assert.ok(seen.includes('touchstart') && seen.includes('touchend'), `the tap on ${selector} gave ${seen}`);
}

// The dialog's and the open message box's rectangles, and the page's.
const placement = (page) => page.evaluate(() => {
  const rect = (e) => {
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  return {
    page: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    dialog: rect(document.querySelector('.pel-dialog')),
    box: rect(document.querySelector('dialog.pel-message-box[open]')),
  };
});

const inside = (r, page) => r && r.left >= -0.5 && r.top >= -0.5 && r.right <= page.width + 0.5 &&
    r.bottom <= page.height + 0.5;

// Resizes the page and waits until `which` ("dialog" or "box") lies whole in
// it; fails with where it is. The wait starts once the page has had its resize
// event (the page's own handlers, added before this one, have run by then):
// an old place that also fits the new size is not taken for the new one.
async function resizeAndExpectInside(page, width, height, which) {
  await page.evaluate(([w, h]) => {
    window.resizeSeen = window.innerWidth === w && window.innerHeight === h;
    window.addEventListener('resize', () => { window.resizeSeen = true; }, { once: true });
  }, [width, height]);
  await page.raw.setViewportSize({ width, height });
  try {
    await page.waitFor(([what]) => {
      if (!window.resizeSeen) return false;
      const e = document.querySelector(what === 'dialog' ? '.pel-dialog' : 'dialog.pel-message-box[open]');
      if (!e) return false;
      const r = e.getBoundingClientRect();
      const w = document.documentElement.clientWidth;
      const h = document.documentElement.clientHeight;
      return w === window.innerWidth && r.width > 0 && r.left >= -0.5 && r.top >= -0.5 && r.right <= w + 0.5 &&
          r.bottom <= h + 0.5;
    }, [which], { timeout: 10_000 });
  } catch (error) {
    assert.fail(`the ${which} at ${width} x ${height}: ${JSON.stringify(await placement(page))}`);
  }
  const at = await placement(page);
  assert.ok(inside(at[which], at.page), JSON.stringify(at));
  return at;
}

test('tapped: PLAY starts the show, with its sound; the show window\'s close control ends it', async () => {
  const { page, close } = await openPage();
  try {
    await waitForDialog(page);
    await tapControl(page, 1007);
    await waitForButtons(page, { 1007: { checked: true } }, '"window" tapped');
    await tap(page, '.pel-dialog .pel-control[data-id="1"]');
    await waitForDisplayWindow(page);
    await page.waitFor(() => window.pelSound.state() === 'running', undefined, { timeout: 20_000 });
    await tap(page, '.pel-window .pel-close');
    const end = await waitForEnd(page, { timeout: 20_000 });
    assert.equal(end.outcome, 'closed');
  } finally {
    await close();
  }
});

test('tapped: Close, and the dialog\'s close box, close the program before the show', async () => {
  for (const [what, press] of [['Close', (page) => tap(page, '.pel-dialog .pel-control[data-id="2"]')],
                               ['the close box', (page) => tap(page, '.pel-dialog .pel-close-box')]]) {
    const { page, close } = await openPage();
    try {
      await waitForDialog(page);
      await press(page);
      const end = await waitForEnd(page, { timeout: 20_000 });
      assert.equal(end.outcome, 'closed', what);
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'ended', what);
    } finally {
      await close();
    }
  }
});

// The show's own output made while the browser holds its context back: the
// worklet's node is made and fed in a suspended context, and plays once a
// tap lets the context run.
test('the show started by no press of the viewer\'s is silent until a tap; from it the sound plays', async () => {
  const server = await startServer(kBinDir);
  const page = await browser.open(showUrl(server), { width: 768, height: 1024 });
  try {
    await waitForDialog(page);
    // "window" and PLAY pressed by the page itself, not by the viewer: the
    // browser keeps the context it makes from playing (and would refuse the
    // page fullscreen).
    await page.evaluate(() => document.querySelector('.pel-dialog .pel-control[data-id="1007"]').click());
    await waitForButtons(page, { 1007: { checked: true } }, '"window" pressed by the page');
    await page.evaluate(() => document.querySelector('.pel-dialog .pel-control[data-id="1"]').click());
    await waitForDisplayWindow(page);
    await page.waitFor(() => window.Module.pelAudioStats && window.Module.pelAudioStats.output !== 'loading');
    assert.equal(await page.evaluate(() => navigator.userActivation.hasBeenActive), false,
                 'the page was activated before the tap: the test proves nothing');
    assert.equal(await page.evaluate(() => window.pelSound.state()), 'suspended');
    assert.equal(await page.evaluate(() => window.Module.pelAudioStats.played), 0);
    await page.raw.tap('canvas.pel-display');
    await page.waitFor(() => window.pelSound.state() === 'running', undefined, { timeout: 10_000 });
    const events = await page.evaluate(() => window.pelSoundTap.contexts.flatMap((c) => c.events));
    const resumed = events.filter((e) => e.what === 'resume' && e.inInput).map((e) => e.inInput);
    assert.ok(resumed.some((kind) => ['touchend', 'pointerup'].includes(kind)),
              `not resumed in the tap: ${JSON.stringify(events.map(({ what, state, inInput }) => [what, state, inInput]))}`);
    await page.waitFor((frames) => window.Module.pelAudioStats.played >= frames, 44100, { timeout: 20_000 });
  } finally {
    await page.close().catch(() => {});
    await server.close();
  }
});

test('the dialog stays whole on the page made smaller and turned, and takes taps there', async () => {
  const { page, close } = await openPage({ width: 1024, height: 768 });
  try {
    await waitForDialog(page);
    const start = await placement(page);
    assert.ok(inside(start.dialog, start.page), JSON.stringify(start));
    // [width, height]: a phone upright and on its side (the dialog is taller
    // than that), a tablet upright and turned back.
    for (const [width, height] of [[360, 640], [640, 300], [768, 1024], [1024, 768], [200, 200]]) {
      const at = await resizeAndExpectInside(page, width, height, 'dialog');
      // Back on the page it was shown on, it is where it was shown, as large.
      if (width === 1024 && height === 768) {
        for (const side of ['left', 'top', 'right', 'bottom']) {
          assert.ok(Math.abs(at.dialog[side] - start.dialog[side]) <= 1,
                    `turned back, the dialog is at ${JSON.stringify(at.dialog)}, not ${JSON.stringify(start.dialog)}`);
        }
      }
    }
    await resizeAndExpectInside(page, 640, 300, 'dialog');
    await tapControl(page, 1009);
    await waitForButtons(page, { 1009: { checked: true }, 1008: { checked: false } }, '"16" tapped on a small page');
    await tapControl(page, 2);
    assert.equal((await waitForEnd(page, { timeout: 20_000 })).outcome, 'closed',
                 JSON.stringify(await buttonStates(page)));
  } finally {
    await close();
  }
});

test('a message box stays whole on the page made smaller and turned, and its button takes a tap', async () => {
  const { page, close } = await openPage({ overrides: { '1.jpg': null } });
  try {
    await waitForDialog(page);
    await tapControl(page, 1);
    const box = await waitForMessageBox(page);
    assert.equal(box.buttons.join(), 'OK');
    for (const [width, height] of [[360, 640], [640, 300], [1024, 768], [200, 160]]) {
      await resizeAndExpectInside(page, width, height, 'box');
    }
    await tap(page, 'dialog.pel-message-box[open] .pel-buttons button');
    const end = await waitForEnd(page, { timeout: 20_000 });
    assert.ok(end.logs['error.txt'].toString('latin1').includes("Can't load texture or music"),
              end.logs['error.txt'].toString('latin1'));
  } finally {
    await close();
  }
});
