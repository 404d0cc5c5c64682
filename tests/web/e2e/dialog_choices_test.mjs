// dialog_choices_test.mjs - each resolution and each colour depth button of the
// dialog in the real page, clicked with "Show FPS", then PLAY: the show runs
// in the browser's fullscreen with a canvas of the mode the button selects
// ("1024&&864" is 1024 x 768, "16" is 24 bits, "8" is 16 bits). The browser
// cannot change its depth: the page takes 16, 24 and 32-bit modes alike (no
// question about windowed mode) and WebGL gives 8 bits a channel to each; the
// FPS line, read from the screen (OCR), tells the depths apart.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../harness/harness.mjs';
import {
  clickControl, displayWindow, expectLogs, kLog, openShow, recordBoxes, waitForDialog, waitForDisplayWindow, waitForEnd,
} from './show_page.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const kComplete = [kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd];

// The buttons clicked and the mode they select.
const kCases = [
  { resolution: 1004, depth: 1008, width: 1024, height: 768, bits: 32 },
  { resolution: 1003, depth: 1009, width: 800, height: 600, bits: 24 },
  { resolution: 1012, depth: 1010, width: 1152, height: 864, bits: 16 },
];

// The canvas's WebGL context as the browser made it: the default frame
// buffer's bits (read only while no other is bound) and its attributes.
const glBuffers = (page) => page.evaluate(() => {
  const canvas = document.querySelector('canvas.pel-display');
  const gl = canvas && (canvas.getContext('webgl2') || canvas.getContext('webgl'));
  if (!gl) return null;
  const attributes = gl.getContextAttributes();
  const bound = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  const bits = bound ? null : [gl.RED_BITS, gl.GREEN_BITS, gl.BLUE_BITS, gl.DEPTH_BITS, gl.STENCIL_BITS]
    .map((name) => gl.getParameter(name));
  return { bits, depth: attributes.depth, stencil: attributes.stencil, bound: !!bound };
});

// "W x H, Nbpp" of the FPS line, without its spaces and brackets, read (OCR)
// from a picture of the top of the screen; null where none can be read. The
// line's tinted yellow alone is kept, black on white, before reading.
async function readFpsLine(png, folder, n) {
  const shot = path.join(folder, `fps-${n}.png`);
  const text = path.join(folder, `fps-${n}-text.png`);
  await fs.writeFile(shot, png);
  execFileSync('convert', [shot, '-fx', '(r-b>0.2 && r>0.25)?0:1', text]);
  const read = execFileSync('tesseract', [text, '-', '--psm', '7'], { stdio: ['ignore', 'pipe', 'ignore'] })
    .toString().replace(/ /g, '');
  const found = read.match(/[^0-9]([0-9]+x[0-9]+,[0-9]+bpp)/);
  return found ? found[1] : null;
}

for (const c of kCases) {
  test(`buttons ${c.resolution} and ${c.depth}: fullscreen ${c.width} x ${c.height}, the FPS line says ${c.bits}bpp`,
       async () => {
    const show = await openShow(browser);
    const { page } = show;
    const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-choices-'));
    try {
      await waitForDialog(page);
      await recordBoxes(page);
      for (const id of [1001, c.resolution, c.depth]) await clickControl(page, id);
      await clickControl(page, 1);
      const display = await waitForDisplayWindow(page);
      assert.deepEqual([display.width, display.height, display.fullscreen, display.browserFullscreen],
                       [c.width, c.height, true, true], JSON.stringify(display));
      assert.deepEqual(await page.evaluate(() => window.boxesSeen), [], 'a message box was shown');

      const gl = await glBuffers(page);
      assert.ok(gl && !gl.bound, `the canvas's own frame buffer cannot be read: ${JSON.stringify(gl)}`);
      const [red, green, blue, depth, stencil] = gl.bits;
      assert.deepEqual([red, green, blue], [8, 8, 8], `the WebGL context's colour bits: ${gl.bits}`);
      assert.ok(depth >= 16 && stencil >= 1, `the WebGL context's depth and stencil bits: ${gl.bits}`);

      // The top seventh of the page, where the fullscreen canvas's FPS line
      // lies, until the show has ended; the last pictures are read (over the
      // end picture and black).
      const shots = [];
      const clip = { x: 0, y: 0, width: 1024, height: Math.floor(768 / 7) };
      while ((await page.evaluate(() => document.body.dataset.state)) === 'show') {
        shots.push(await page.raw.screenshot({ type: 'png', clip }).catch(() => null));
        if (shots.length > 12) shots.shift();
      }
      const end = await waitForEnd(page);
      expectLogs(end, ...kComplete, 'the show');
      const readings = [];
      for (const [n, png] of shots.entries()) if (png) readings.push(await readFpsLine(png, folder, n));
      console.log(`# WebGL ${JSON.stringify(gl)}; the FPS line read as ${readings.join(' ')}`);
      const expected = `${c.width}x${c.height},${c.bits}bpp`;
      const counts = new Map();
      for (const r of readings.filter((r) => r !== null)) counts.set(r, (counts.get(r) || 0) + 1);
      const hits = counts.get(expected) || 0;
      const others = Math.max(0, ...[...counts].filter(([r]) => r !== expected).map(([, n]) => n));
      assert.ok(hits > 0 && hits > others,
                `the FPS line does not read "[${c.width} x ${c.height}, ${c.bits}bpp]": read ${readings.join(' ')}`);
      assert.equal(await displayWindow(page), null, 'the display window is still shown');
    } finally {
      await show.close();
      await fs.rm(folder, { recursive: true, force: true });
    }
  });
}
