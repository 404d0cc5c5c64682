// data_test.mjs - the page with its data missing or damaged on the server, with
// the soundtrack in each stream format the desktop reads, and with no audio
// context: every picture and the soundtrack, missing or damaged, gives "Can't
// load texture or music." and both error lines; a soundtrack in WAV, AIFF,
// FLAC, Ogg Vorbis, Opus or MP3 plays as the show's own tracker music does; the
// model or its texture missing or damaged leaves the show running; no audio
// context gives "Can't initialize device" and a show that runs silently to its
// end.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  displayWindow, expectLogs, holdEscapeUntilEnd, kBinDir, kLog, openShow, recordBoxes, saveShot, showFiles,
  waitForDialog, waitForDisplayWindow, waitForEnd, waitForMessageBox, watchFrames, chromiumOnly,
} from './show_page.mjs';

// The model and its texture: without them the show runs. Every other file of
// the show's (show_files.js) closes it with the box when it is missing or
// damaged.
const kModelFiles = ['1.lwo', 'redmetal.jpg'];
const kNeededFiles = showFiles().data.filter((name) => !kModelFiles.includes(name));

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// What the server gives for the file: nothing (404), or bytes that are no
// picture or sound at all; the model cut short, so its reads run past the end.
function damaged(name) {
  if (name === '1.lwo') return readFileSync(path.join(kBinDir, 'data', '1.lwo')).subarray(0, 100);
  return Buffer.from('this is not what the name says\n'.repeat(100));
}

async function playWith(overrides) {
  const show = await openShow(browser, { overrides });
  await waitForDialog(show.page);
  await show.page.press('Enter');
  return show;
}

for (const name of kNeededFiles) {
  for (const how of ['missing', 'damaged']) {
    // The tunnel's picture missing in every engine, the rest in chromium alone.
    const options = name === 'kafelki.jpg' && how === 'missing' ? {} : chromiumOnly;
    test(`${name} ${how}: "Can't load texture or music.", both error lines`, options, async () => {
      const show = await playWith({ [name]: how === 'missing' ? null : damaged(name) });
      const { page } = show;
      try {
        const box = await waitForMessageBox(page);
        assert.deepEqual([box.caption, box.text, box.buttons], ['ERROR', "Can't load texture or music.", ['OK']]);
        assert.match(box.icon, /pel-icon-exclamation/);
        // The window is closed before the box is shown.
        assert.equal(await displayWindow(page), null, 'the display window is still there under the box');
        if (name === 'kafelki.jpg' && how === 'missing') await saveShot('box-cant-load.png', await page.screenshot());
        await page.press('Enter');
        const end = await waitForEnd(page);
        expectLogs(end, kLog.initStart, kLog.errorStart + kLog.rendererFailed, `${name} ${how}`);
      } finally {
        await show.close();
      }
    });
  }
}

// The soundtrack as a 17-second tone in each stream format the desktop's
// stream opener reads (tests/e2e/data_formats.sh makes the same with ffmpeg):
// the page opens it as it opens the show's own, so no box comes and the show
// runs with both logs as for its own data. A format the page cannot read gives
// the box of a damaged soundtrack instead.
const kSoundFormats = {
  WAV: ['-c:a', 'pcm_s16le', '-f', 'wav'],
  AIFF: ['-c:a', 'pcm_s16be', '-f', 'aiff'],
  FLAC: ['-c:a', 'flac', '-f', 'flac'],
  'Ogg Vorbis': ['-c:a', 'libvorbis', '-f', 'ogg'],
  Opus: ['-ar', '48000', '-c:a', 'libopus', '-f', 'ogg'],
  MP3: ['-c:a', 'libmp3lame', '-f', 'mp3'],
};

function tone(args) {
  const work = mkdtempSync(path.join(os.tmpdir(), 'pelorama-tone-'));
  try {
    const file = path.join(work, 'soundtrack');
    const run = spawnSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i',
                                     'sine=frequency=440:duration=17', '-ac', '2', ...args, '-y', file],
                          { encoding: 'utf8' });
    assert.equal(run.status, 0, `ffmpeg ${args.join(' ')}: ${run.error || run.stderr}`);
    return readFileSync(file);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

for (const [format, args] of Object.entries(kSoundFormats)) {
  test(`soundtrack.halvo as ${format}: the show plays with it, no box, both logs as for the show's own data`,
       chromiumOnly, async () => {
    const show = await openShow(browser, { overrides: { 'soundtrack.halvo': tone(args) } });
    const { page } = show;
    try {
      await waitForDialog(page);
      await recordBoxes(page);
      await page.press('Enter');
      await waitForDisplayWindow(page);
      let tunnel = false;
      await watchFrames(page, (frame, scene) => { tunnel = tunnel || scene === 'tunnel'; }, { until: () => tunnel });
      const boxes = await page.evaluate(() => window.boxesSeen);
      assert.deepEqual(boxes, [], `${format}: a box came`);
      assert.ok(tunnel, 'no frame showed the tunnel');
      const end = await holdEscapeUntilEnd(page);
      expectLogs(end, kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd, format);
    } finally {
      await show.close();
    }
  });
}

for (const name of kModelFiles) {
  for (const how of ['missing', 'damaged']) {
    test(`${name} ${how}: the show runs without it`, chromiumOnly, async () => {
      const show = await playWith({ [name]: how === 'missing' ? null : damaged(name) });
      const { page } = show;
      try {
        await waitForDisplayWindow(page);
        let tunnel = false;
        await watchFrames(page, (frame, scene) => {
          if (scene === 'tunnel' && !tunnel) saveShot(`without-${name}-${how}.png`, frame.png);
          tunnel = tunnel || scene === 'tunnel';
        }, { until: () => tunnel });
        assert.ok(tunnel, 'no frame showed the tunnel');
        const end = await holdEscapeUntilEnd(page);
        expectLogs(end, kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd,
                   `${name} ${how}`);
        if (name === '1.lwo') {
          assert.ok(end.output.some((line) => line.includes('model data/1.lwo not loaded')),
                    `no line about the model: ${end.output.join(' | ')}`);
        }
      } finally {
        await show.close();
      }
    });
  }
}

test('no audio context: "Can\'t initialize device", answered with Escape; the show runs silently to its end',
     chromiumOnly, async () => {
  const silent = await launchBrowser();
  try {
    await silent.addInitScript(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
    const show = await openShow(silent);
    const { page } = show;
    try {
      assert.equal(await page.evaluate(() => typeof AudioContext), 'undefined', 'the page still has AudioContext');
      await waitForDialog(page);
      await page.press('Enter');
      const box = await waitForMessageBox(page);
      assert.deepEqual([box.caption, box.text, box.buttons], ['Error init', "Can't initialize device", ['OK']]);
      await saveShot('box-no-audio.png', await page.screenshot());
      // Escape answers the box, and is the box's: held on while the show
      // starts, it does not end the show, which runs to its end picture.
      await page.keyDown('Escape');
      await page.waitFor(() => !document.querySelector('dialog.pel-message-box'));
      await waitForDisplayWindow(page);
      const scenes = [];
      await watchFrames(page, (frame, scene) => scenes.push(scene), { until: () => scenes.includes('tunnel') });
      await page.keyUp('Escape');
      await watchFrames(page, (frame, scene) => scenes.push(scene));
      const end = await waitForEnd(page);
      assert.ok(scenes.includes('tunnel') && scenes.includes('end'), `the show was not whole: ${[...new Set(scenes)]}`);
      expectLogs(end, kLog.initStart + kLog.initEnd, kLog.errorStart + kLog.errorEnd, 'no audio context');
      assert.equal(end.outcome, 'ended');
    } finally {
      await show.close();
    }
  } finally {
    await silent.close();
  }
});

// The browser offers no WebGL (switched off as a viewer or an administrator
// can: chromium --disable-webgl, Firefox's webgl.disabled, WebKit's
// enable-webgl setting): the program's own box, after its window is closed,
// and the logs of a window that failed.
test('no WebGL: "Can\'t Create A GL Rendering Context.", the window closed before the box, both logs', async () => {
  const blind = await launchBrowser({ webgl: false });
  try {
    const show = await openShow(blind);
    const { page } = show;
    try {
      assert.equal(await page.evaluate(() => !!document.createElement('canvas').getContext('webgl')), false,
                   'the page still has WebGL');
      await waitForDialog(page);
      await page.press('Enter');
      const box = await waitForMessageBox(page);
      assert.deepEqual([box.caption, box.text, box.buttons], ['ERROR', "Can't Create A GL Rendering Context.", ['OK']],
                       `the box; console:\n${page.consoleText()}`);
      assert.match(box.icon, /pel-icon-exclamation/);
      assert.equal(await displayWindow(page), null, 'the display window is still there under the box');
      await saveShot('box-no-webgl.png', await page.screenshot());
      await page.press('Enter');
      const end = await waitForEnd(page);
      expectLogs(end, kLog.initStart, `${kLog.errorStart}--  ERROR: Window error\n`, 'no WebGL');
    } finally {
      await show.close();
    }
  } finally {
    await blind.close();
  }
});
