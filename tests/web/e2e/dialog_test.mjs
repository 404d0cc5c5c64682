// dialog_test.mjs - the setup dialog in the real page: its 17 controls where
// the template puts them (dialog units through the dialog font's base units),
// its keys and clicks and what they do to the show that follows, and the
// three ways of closing it (Close, Escape, the close box), which end the
// program before any window is made.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  buttonStates, clickControl, displayWindow, expectLogs, holdEscapeUntilEnd, kControls, kDialogUnits, kLog, openShow, saveShot,
  waitForButtons, waitForDialog, waitForDisplayWindow, waitForEnd, waitForFocus, chromiumOnly,
} from './show_page.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// The desktop's rounding of a * b / c.
const mulDiv = (a, b, c) => Math.floor((a * b + Math.floor(c / 2)) / c);

// Every state the page goes through from now on, kept in the page.
const recordStates = (page) => page.evaluate(() => {
  window.statesSeen = [document.body.dataset.state];
  new MutationObserver(() => window.statesSeen.push(document.body.dataset.state))
    .observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
});

test('the dialog shows its 17 controls at the template rectangles, in pixels from its font\'s base units', async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await saveShot('dialog-1024x768.png', await page.screenshot());
    const seen = await page.evaluate(() => {
      const dialog = document.querySelector('.pel-dialog');
      const client = dialog.querySelector('.pel-client');
      const c = client.getBoundingClientRect();
      // The font's own measure, taken here another way than the page's:
      // the laid-out width of the 52 letters and the height of their box.
      const probe = document.createElement('span');
      probe.style.cssText = 'position: absolute; visibility: hidden; white-space: nowrap; font: inherit;';
      probe.textContent = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
      client.append(probe);
      const p = probe.getBoundingClientRect();
      probe.remove();
      return {
        caption: dialog.querySelector('.pel-caption').textContent,
        base: [Number(dialog.dataset.baseX), Number(dialog.dataset.baseY)],
        measured: [p.width / 52, p.height],
        client: [c.width, c.height],
        controls: [...client.querySelectorAll('.pel-control')].map((e) => {
          const r = e.getBoundingClientRect();
          return {
            id: Number(e.dataset.id),
            text: e.textContent,
            role: e.getAttribute('role'),
            classes: e.className,
            tag: e.tagName,
            rect: [r.left - c.left, r.top - c.top, r.width, r.height],
          };
        }),
      };
    });
    assert.match(seen.caption, /^PeloramA/);
    const [bx, by] = seen.base;
    assert.ok(Math.abs(bx - seen.measured[0]) <= 1 && Math.abs(by - seen.measured[1]) <= 1.5,
              `base units ${bx} x ${by}, the font measures ${seen.measured.map((v) => v.toFixed(2)).join(' x ')}`);
    assert.ok(bx >= 4 && by >= 8, `base units ${bx} x ${by} are too small for an 8-point font`);
    assert.deepEqual(seen.client, [mulDiv(kDialogUnits.width, bx, 4), mulDiv(kDialogUnits.height, by, 8)],
                     'the client area');

    assert.equal(seen.controls.length, kControls.length, 'the number of controls');
    const kinds = { push: 'pel-push', check: 'pel-check', radio: 'pel-radio', group: 'pel-group', static: 'pel-static' };
    kControls.forEach((want, i) => {
      const got = seen.controls[i];
      const what = `control ${i + 1} (${want.label || 'credit line'})`;
      assert.equal(got.id, want.id, `${what}: id`);
      if (want.label !== null) assert.equal(got.text, want.label, `${what}: label`);
      else assert.ok(got.text.length > 0, `${what}: no text`);
      assert.ok(got.classes.split(' ').includes(kinds[want.kind]), `${what}: kind ${got.classes}`);
      assert.equal(got.classes.split(' ').includes('pel-default'), !!want.isDefault, `${what}: default button`);
      const [x, y, w, h] = want.rect;
      const expected = [mulDiv(x, bx, 4), mulDiv(y, by, 8), mulDiv(w, bx, 4), mulDiv(h, by, 8)];
      got.rect.forEach((v, k) => assert.ok(Math.abs(v - expected[k]) < 0.51,
                                           `${what}: rectangle ${got.rect} px, expected ${expected}`));
    });

    // WM_INITDIALOG's marks, and no focus set.
    const states = await buttonStates(page);
    for (const id of [1001, 1004, 1003, 1012, 1033, 1007, 1008, 1009, 1010]) {
      assert.deepEqual(states[id], { checked: [1003, 1009, 1033].includes(id), disabled: false }, `button ${id}`);
    }
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('.pel-dialog')), false,
                 'a control has the focus at the start');
  } finally {
    await show.close();
  }
});

test('on a 640 x 480 page the dialog is moved to stay whole', chromiumOnly, async () => {
  const show = await openShow(browser, { width: 640, height: 480 });
  try {
    await waitForDialog(show.page);
    const r = await show.page.evaluate(() => document.querySelector('.pel-dialog').getBoundingClientRect().toJSON());
    assert.ok(r.left >= 0 && r.top >= 0 && r.right <= 640 && r.bottom <= 480, `the dialog at ${JSON.stringify(r)}`);
  } finally {
    await show.close();
  }
});

test('Tab, Shift+Tab, Space and the arrows move and mark as on the desktop; Enter on a radio button plays', chromiumOnly,
     async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    // Tab stops only: PLAY, Close, Show FPS, round again; the radio buttons
    // are no tab stops.
    for (const id of [1, 2, 1001, 1]) {
      await page.press('Tab');
      await waitForFocus(page, id, `Tab towards ${id}`);
    }
    await page.press('Shift+Tab');
    await waitForFocus(page, 1001, 'Shift+Tab from PLAY');
    await page.press(' ');
    await waitForButtons(page, { 1001: { checked: true } }, 'Space on Show FPS');

    // A click moves the mark within its group; the arrows go round the group
    // and mark what they reach.
    await clickControl(page, 1012);
    await waitForButtons(page, { 1012: { checked: true }, 1003: { checked: false } }, 'a click on 1152&864');
    for (const [key, id] of [['ArrowUp', 1003], ['ArrowLeft', 1004], ['ArrowUp', 1012], ['ArrowDown', 1004]]) {
      await page.press(key);
      await waitForFocus(page, id, `${key} towards ${id}`);
      const others = [1004, 1003, 1012].filter((o) => o !== id);
      await waitForButtons(page, { [id]: { checked: true }, [others[0]]: { checked: false },
                                   [others[1]]: { checked: false } }, `${key} to ${id}`);
    }

    // "window" disables the six mode buttons; a disabled button takes no
    // click; the arrow back to "fullscreen" (a click of it) enables them.
    const six = [1004, 1003, 1012, 1008, 1009, 1010];
    await clickControl(page, 1007);
    await waitForButtons(page, Object.fromEntries([...six.map((id) => [id, { disabled: true }]),
                                                   [1007, { checked: true }], [1033, { checked: false }]]),
                         '"window"');
    await page.click('.pel-dialog .pel-control[data-id="1008"]', { force: true });
    await page.press('ArrowUp');
    await waitForFocus(page, 1033, 'ArrowUp from "window"');
    await waitForButtons(page, Object.fromEntries([...six.map((id) => [id, { disabled: false }]),
                                                   [1033, { checked: true }], [1007, { checked: false }],
                                                   [1008, { checked: false }], [1009, { checked: true }]]),
                         'back to "fullscreen"');
    await saveShot('dialog-after-keys.png', await page.screenshot());

    // Enter with a radio button focused presses the default button, PLAY:
    // 1024 x 768 ("1024&&864"), fullscreen, the FPS line on.
    await page.press('Enter');
    const display = await waitForDisplayWindow(page);
    assert.equal(await page.evaluate(() => !!document.querySelector('.pel-dialog')), false, 'the dialog stayed');
    assert.deepEqual([display.width, display.height, display.fullscreen], [1024, 768, true],
                     `the display window ${JSON.stringify(display)}`);
    const end = await holdEscapeUntilEnd(page);
    expectLogs(end, kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd, 'after PLAY');
  } finally {
    await show.close();
  }
});

// The settings change only by the buttons' commands: the marks that
// WM_INITDIALOG sets (800 x 600, "16") send none.
// "window" in every engine, the rest in chromium alone.
for (const [name, clicks, want, options] of [
  ['untouched, Enter plays 640 x 480 fullscreen', [], { width: 640, height: 480, fullscreen: true }, chromiumOnly],
  ['a click on the checked "800&&600" plays 800 x 600', [1003], { width: 800, height: 600, fullscreen: true },
   chromiumOnly],
  ['"window" plays a framed 640 x 480 window', [1007], { width: 640, height: 480, fullscreen: false }, {}],
  ['"1024&&864" then "window" plays a framed 1024 x 768 window', [1004, 1007],
   { width: 1024, height: 768, fullscreen: false }, chromiumOnly],
]) {
  test(`the dialog's choice reaches the show: ${name}`, options, async () => {
    const show = await openShow(browser, { width: 1280, height: 1024 });
    const { page } = show;
    try {
      await waitForDialog(page);
      for (const id of clicks) await clickControl(page, id);
      if (clicks.length) await waitForButtons(page, { [clicks.at(-1)]: { checked: true } }, `clicks ${clicks}`);
      if (clicks.length) await clickControl(page, 1); else await page.press('Enter');
      const display = await waitForDisplayWindow(page);
      assert.deepEqual([display.width, display.height, display.fullscreen, display.framed],
                       [want.width, want.height, want.fullscreen, !want.fullscreen],
                       `the display window ${JSON.stringify(display)}`);
      if (!want.fullscreen) {
        // A window of its client size, whole in the page, and the page not
        // switched to the browser's fullscreen.
        assert.deepEqual([display.cssWidth, display.cssHeight], [want.width, want.height], 'the canvas on the page');
        assert.equal(display.browserFullscreen, false, 'the browser went fullscreen');
        assert.equal(display.title, 'tavrin/pe');
        await saveShot(`window-${want.width}x${want.height}.png`, await page.screenshot());
      }
      const end = await holdEscapeUntilEnd(page);
      expectLogs(end, kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd, name);
    } finally {
      await show.close();
    }
  });
}

for (const way of ['Close', 'Escape', 'the close box']) {
  test(`${way} in the dialog ends the program there: start lines only, no window`, async () => {
    const show = await openShow(browser);
    const { page } = show;
    try {
      await waitForDialog(page);
      await recordStates(page);
      // A setting changed first must not matter.
      await clickControl(page, 1007);
      await waitForButtons(page, { 1007: { checked: true } }, '"window"');
      if (way === 'Close') await clickControl(page, 2);
      else if (way === 'Escape') await page.press('Escape');
      else await page.click('.pel-dialog .pel-close-box');
      const end = await waitForEnd(page, { timeout: 60_000 });
      expectLogs(end, kLog.initStart, kLog.errorStart, way);
      assert.equal(end.outcome, 'closed');
      const states = await page.evaluate(() => window.statesSeen);
      assert.ok(!states.includes('show'), `a display window was shown: states ${states}`);
      assert.equal(await displayWindow(page), null, 'a display window is there');
    } finally {
      await show.close();
    }
  });
}
