// show_test.mjs - the show in the real page: Enter plays it whole and it ends
// by itself with both logs complete, the FPS line when "Show FPS" is ticked,
// Escape ending it early, the close control of its window, the page hidden
// (the window minimised: nothing drawn, the clock still running), the browser
// ending its fullscreen (an Escape for the show), and the browser refusing
// fullscreen ("Jorv GL", answered Yes or No). Frames are
// screenshots of the display window's canvas, told apart by what the show
// draws (the tunnel's tiles, the end picture's sky, black); a few are kept
// (PEL_WEB_SHOTS_DIR) to look at beside the native run's.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  clickControl, countDraws, displayWindow, expectLogs, holdEscapeUntilEnd, isFpsText, kFpsRegion, kLog, openShow,
  recordBoxes, regionStats, saveShot, setPageHidden, swapCount, waitForButtons, waitForDialog, waitForDisplayWindow,
  waitForEnd, waitForMessageBox, waitForSwaps, watchFrames, chromiumOnly,
} from './show_page.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const kComplete = [kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd];

// Watches a show to its end: the scenes in the order they came (each once),
// and the share of FPS-coloured pixels in the FPS line's place in each frame
// after the tunnel (the end picture and the black of the last second).
async function watchWholeShow(page, name) {
  const scenes = [];
  const fpsAfterTunnel = [];
  const fpsInBlack = [];
  let frames = 0;
  await watchFrames(page, (frame, scene) => {
    ++frames;
    if (scenes.at(-1) !== scene) {
      scenes.push(scene);
      saveShot(`${name}-${String(scenes.length).padStart(2, '0')}-${scene}.png`, frame.png);
    } else if (frames % 60 === 0) {
      saveShot(`${name}-frame-${String(frames).padStart(3, '0')}-${scene}.png`, frame.png);
    }
    if (scenes.includes('tunnel') && (scene === 'end' || scene === 'black')) {
      fpsAfterTunnel.push(regionStats(frame, kFpsRegion, isFpsText).matching);
      if (scene === 'black') fpsInBlack.push(fpsAfterTunnel.at(-1));
    }
  });
  return { scenes, fpsAfterTunnel, fpsInBlack, frames };
}

test('Enter plays the whole show: the tunnel, the end picture, and it ends by itself with both logs complete',
     async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await recordBoxes(page);
    await page.press('Enter');
    const display = await waitForDisplayWindow(page);
    assert.deepEqual([display.width, display.height, display.fullscreen], [640, 480, true], JSON.stringify(display));
    const seen = await watchWholeShow(page, 'show');
    console.log(`# ${seen.frames} frames seen: ${seen.scenes}`);
    const end = await waitForEnd(page);
    expectLogs(end, ...kComplete, 'the whole show');
    assert.equal(end.outcome, 'ended');
    assert.deepEqual(await page.evaluate(() => window.boxesSeen), [], 'message boxes were shown');
    const tunnel = seen.scenes.indexOf('tunnel');
    assert.ok(tunnel >= 0, `no frame showed the tunnel's tiles: scenes ${seen.scenes}`);
    assert.ok(seen.scenes.indexOf('end', tunnel) > tunnel, `no end picture after the tunnel: scenes ${seen.scenes}`);
    // Without "Show FPS" nothing is drawn where the FPS line goes: judged
    // in the black frames of the last second (at a low frame rate a model
    // copy may fill a frame near the end with its red, which a frame of the
    // end picture's colours and the FPS line's could not tell apart).
    assert.ok(seen.fpsInBlack.every((share) => share < 0.01),
              `FPS-coloured pixels without the FPS line: ${seen.fpsInBlack}`);
  } finally {
    await show.close();
  }
});

test('"Show FPS" ticked: the FPS line is drawn at the top left', chromiumOnly, async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await clickControl(page, 1001);
    await waitForButtons(page, { 1001: { checked: true } }, 'Show FPS');
    await clickControl(page, 1);
    await waitForDisplayWindow(page);
    const seen = await watchWholeShow(page, 'fps');
    const end = await waitForEnd(page);
    expectLogs(end, ...kComplete, 'the show with the FPS line');
    assert.ok(seen.fpsAfterTunnel.length > 0, `no frame after the tunnel was seen: scenes ${seen.scenes}`);
    assert.ok(seen.fpsAfterTunnel.some((share) => share > 0.03),
              `no FPS line at the top left after the tunnel: shares ${seen.fpsAfterTunnel}`);
  } finally {
    await show.close();
  }
});

test('Escape ends the show early, before its end picture', async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await page.press('Enter');
    await waitForDisplayWindow(page);
    // The show is under way: its tunnel is drawn (clock 1 to 14).
    let tunnel = false;
    await watchFrames(page, (frame, scene) => {
      if (scene === 'tunnel' && !tunnel) saveShot('escape-before.png', frame.png);
      tunnel = tunnel || scene === 'tunnel';
    }, { until: () => tunnel });
    assert.ok(tunnel, 'the show ended before its tunnel was drawn');
    // Left alone, the show would run for more than ten seconds yet: the
    // deadline tells the key's end from the clock's.
    const scenesAfter = [];
    const ending = holdEscapeUntilEnd(page, { timeout: 8_000 });
    await watchFrames(page, (frame, scene) => scenesAfter.push(scene)).catch(() => {});
    const end = await ending;
    expectLogs(end, ...kComplete, 'Escape');
    assert.equal(end.outcome, 'ended');
    assert.ok(!scenesAfter.includes('end'), `the end picture was drawn after Escape: ${scenesAfter}`);
  } finally {
    await show.close();
  }
});

test('the close control of the show\'s window ends it through the quit message, logs complete', chromiumOnly, async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await clickControl(page, 1007);
    await waitForButtons(page, { 1007: { checked: true } }, '"window"');
    await clickControl(page, 1);
    const display = await waitForDisplayWindow(page);
    assert.equal(display.framed, true, 'the window has no frame');
    await page.click('.pel-window .pel-close');
    const end = await waitForEnd(page, { timeout: 8_000 });
    expectLogs(end, ...kComplete, 'the close control');
    assert.equal(end.outcome, 'closed');
  } finally {
    await show.close();
  }
});

// The page hidden is the window minimised: the show draws nothing, its clock
// runs on (the swaps go on, on a timer) and it ends by itself on the clock;
// shown again, it draws again.
test('the page hidden: nothing is drawn, shown again the show draws on, and hidden it ends by itself', chromiumOnly,
     async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await countDraws(page);
    await page.press('Enter');
    await waitForDisplayWindow(page);
    await page.waitFor(() => window.drawsSeen > 0);
    // Hidden: a frame under way when it happened may still be drawn; after a
    // few swaps the window has heard that it is minimised.
    const hidden = async () => {
      await setPageHidden(page, true);
      await waitForSwaps(page, await swapCount(page), 3);
      return page.evaluate(() => window.drawsSeen);
    };
    const before = await hidden();
    await waitForSwaps(page, await swapCount(page), 30);
    assert.equal(await page.evaluate(() => window.drawsSeen), before, 'drawn while the page was hidden');
    await setPageHidden(page, false);
    await page.waitFor((n) => window.drawsSeen > n, before);
    // Hidden to the end: the clock alone ends the show, with nothing drawn.
    const last = await hidden();
    const end = await waitForEnd(page);
    expectLogs(end, ...kComplete, 'the show ended while hidden');
    assert.equal(end.outcome, 'ended');
    assert.equal(await page.evaluate(() => window.drawsSeen), last, 'drawn while the page was hidden to the end');
  } finally {
    await show.close();
  }
});

// Escape in the browser's fullscreen is the browser's: it leaves fullscreen,
// and the show takes that as the Escape press that ends it early.
test('the browser leaving fullscreen ends the show early, as Escape does', chromiumOnly, async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await page.press('Enter');
    const display = await waitForDisplayWindow(page);
    assert.deepEqual([display.fullscreen, display.browserFullscreen], [true, true], JSON.stringify(display));
    let tunnel = false;
    await watchFrames(page, (frame, scene) => { tunnel = tunnel || scene === 'tunnel'; }, { until: () => tunnel });
    assert.ok(tunnel, 'the show ended before its tunnel was drawn');
    // Left alone, the show would run for more than ten seconds yet.
    await page.evaluate(() => document.exitFullscreen());
    const scenesAfter = [];
    const ending = waitForEnd(page, { timeout: 8_000 });
    ending.catch(() => {});  // awaited below
    await watchFrames(page, (frame, scene) => scenesAfter.push(scene)).catch(() => {});
    const end = await ending;
    expectLogs(end, ...kComplete, 'fullscreen left');
    assert.equal(end.outcome, 'ended');
    assert.ok(!scenesAfter.includes('end'), `the end picture was drawn after fullscreen was left: ${scenesAfter}`);
  } finally {
    await show.close();
  }
});

// The browser refuses every fullscreen request: the display-mode switch
// fails, and the program asks whether to go on in a window.
const kJorvGl = 'The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?';

for (const answer of ['No', 'Yes']) {
  test(`fullscreen refused: "Jorv GL" takes only Yes or No; ${answer}`, chromiumOnly, async () => {
    const refusing = await launchBrowser();
    try {
      await refusing.context.addInitScript(() => {
        Element.prototype.requestFullscreen = function () { return Promise.reject(new TypeError('refused')); };
      });
      const show = await openShow(refusing);
      const { page } = show;
      try {
        await waitForDialog(page);
        await page.press('Enter');
        const box = await waitForMessageBox(page);
        assert.deepEqual([box.caption, box.text, box.buttons, box.closeBox], ['Jorv GL', kJorvGl, ['Yes', 'No'], false]);
        assert.match(box.icon, /pel-icon-exclamation/);
        assert.equal(await displayWindow(page), null, 'a display window is shown under the question');
        const text = await page.evaluate(() => document.querySelector('dialog.pel-message-box .pel-text').innerText);
        assert.equal(text, kJorvGl, 'the newline is not shown as a line break');
        await saveShot('box-jorv-gl.png', await page.screenshot());
        // Escape does nothing here; the Tab after it shows it was taken.
        await page.press('Escape');
        await page.press('Tab');
        await page.waitFor(() => document.activeElement.textContent === 'No');
        assert.equal(await page.evaluate(() => document.querySelector('dialog.pel-message-box[open]').dataset.answer),
                     undefined, 'Escape answered the Yes/No box');
        if (answer === 'Yes') await page.press('Shift+Tab');
        await page.waitFor((want) => document.activeElement.textContent === want, answer);
        await page.press('Enter');
        if (answer === 'No') {
          await page.waitFor(() => {
            const box = document.querySelector('dialog.pel-message-box[open]');
            return box && box.dataset.caption === 'ERROR';
          });
          const close = await waitForMessageBox(page);
          assert.deepEqual([close.text, close.buttons], ['Program Will Now Close.', ['OK']]);
          assert.match(close.icon, /pel-icon-stop/);
          await page.press('Escape');  // an OK box takes Escape as OK
          const end = await waitForEnd(page);
          expectLogs(end, kLog.initStart, `${kLog.errorStart}--  ERROR: Window error\n`, 'answered No');
        } else {
          const display = await waitForDisplayWindow(page);
          assert.deepEqual([display.width, display.height, display.framed, display.browserFullscreen],
                           [640, 480, true, false], `the window after Yes: ${JSON.stringify(display)}`);
          const end = await holdEscapeUntilEnd(page);
          expectLogs(end, ...kComplete, 'answered Yes');
        }
      } finally {
        await show.close();
      }
    } finally {
      await refusing.close();
    }
  });
}
