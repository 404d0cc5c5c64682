// show_test.mjs - the show in the real page: Enter plays it whole and it ends
// by itself with both logs complete, the FPS line when "Show FPS" is ticked,
// Escape ending it early, and the close control of its window. Frames are
// screenshots of the display window's canvas, told apart by what the show
// draws (the tunnel's tiles, the end picture's sky, black); a few are kept
// (PEL_WEB_SHOTS_DIR) to look at beside the native run's.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  clickControl, expectLogs, holdEscapeUntilEnd, isFpsText, kFpsRegion, kLog, openShow, recordBoxes, regionStats,
  saveShot, waitForButtons, waitForDialog, waitForDisplayWindow, waitForEnd, watchFrames,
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
    }
  });
  return { scenes, fpsAfterTunnel, frames };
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
    // Without "Show FPS" nothing is drawn where the FPS line goes.
    assert.ok(seen.fpsAfterTunnel.every((share) => share < 0.01),
              `FPS-coloured pixels without the FPS line: ${seen.fpsAfterTunnel}`);
  } finally {
    await show.close();
  }
});

test('"Show FPS" ticked: the FPS line is drawn at the top left', async () => {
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

test('the close control of the show\'s window ends it through the quit message, logs complete', async () => {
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
