// listen_page.mjs - what the listening and timing tests of the page share:
// the page's frames as the browser composes them, each with the wall-clock
// time it was composed (chromium's screencast, its own timestamps), told
// apart by what they show (the desktop the dialog and the logs sit on, or the
// show's window over the whole page, and among those the end picture,
// compared with data/end.jpg as the show draws it); the display's own
// animation frames and the program's frames counted in the page; and the
// recording of the page's sound (the harness's tap) compared with the
// decoders' render of the soundtrack by the shared tool, sound_match.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { promises as fs } from 'node:fs';
import path from 'node:path';

import { contextTimeAt, decodePng, outputTimestampsHold, soundRecording, wavBytes } from '../harness/harness.mjs';
import { kBinDir, kShotsDir, sceneOf } from './show_page.mjs';

// The desktop behind the dialog and the logs (page.css: #202124).
const isDesk = (r, g, b) => Math.abs(r - 32) <= 6 && Math.abs(g - 33) <= 6 && Math.abs(b - 36) <= 6;

// Share of pixels in a region (fractions of the frame) that `test` accepts.
function share(frame, [x0, y0, x1, y1], test) {
  let n = 0;
  let yes = 0;
  for (let y = Math.floor(y0 * frame.height); y < Math.floor(y1 * frame.height); ++y) {
    for (let x = Math.floor(x0 * frame.width); x < Math.floor(x1 * frame.width); ++x) {
      const i = (y * frame.width + x) * 4;
      if (test(frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2])) ++yes;
      ++n;
    }
  }
  return yes / n;
}

// The page's desktop shows in its corners (the dialog and the logs leave
// them bare); the show's window, fullscreen over the page, covers them.
function onDesk(frame) {
  const corners = [[0, 0, 0.05, 0.05], [0.95, 0, 1, 0.05], [0, 0.95, 0.05, 1], [0.95, 0.95, 1, 1]];
  return corners.filter((c) => share(frame, c, isDesk) > 0.9).length >= 3;
}

// data/end.jpg as the show draws it into a frame of width x height: the
// screen quad at its distance covers 626/640 of the width and 487/480 of the
// height, centred (the capture's tests measure the same); decoded and scaled
// by the page's own browser.
async function expectedEndPicture(page, width, height) {
  const data = await page.evaluate(async ([w, h]) => {
    const image = new Image();
    image.src = 'data/end.jpg';
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, w, h);
    const pw = w * 626 / 640;
    const ph = h * 487 / 480;
    context.drawImage(image, (w - pw) / 2, (h - ph) / 2, pw, ph);
    return Array.from(context.getImageData(0, 0, w, h).data);
  }, [width, height]);
  return { width, height, rgba: Uint8Array.from(data) };
}

// Root-mean-square difference (0 to 1) of two frames of one size, over the
// picture's columns.
function endPictureDifference(frame, expected) {
  const x0 = Math.ceil(frame.width * 7 / 640);
  const x1 = frame.width - x0;
  let sum = 0;
  let n = 0;
  for (let y = 0; y < frame.height; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * frame.width + x) * 4;
      for (let c = 0; c < 3; ++c) {
        const d = (frame.rgba[i + c] - expected.rgba[i + c]) / 255;
        sum += d * d;
        ++n;
      }
    }
  }
  return Math.sqrt(sum / n);
}

// Below this the frame is the end picture: the capture's frames of it differ
// from end.jpg scaled by about 0.06, another scene or the picture upside
// down by 0.3 (tests/e2e/capture_run.sh).
export const kEndPictureLimit = 0.12;

// From now on, the page's composed frames, each as { at (ms since 1970, when
// the browser composed it), desk (the desktop shows), end (the end picture
// fills the page), scene ("desk", "end", or what sceneOf says: "tunnel",
// "black", "other") }, until stop(). The page must be as large as the show's
// window in fullscreen (its aspect 4:3), so that the window fills it.
export async function watchTimeline(page, { keep = '' } = {}) {
  const cdp = await page.raw.context().newCDPSession(page.raw);
  const frames = [];
  const pending = [];
  let expected = null;
  let working = Promise.resolve();
  let kept = 0;
  const waiters = new Set();
  const look = async ({ png, at }) => {
    const frame = decodePng(png);
    const desk = onDesk(frame);
    let end = false;
    let difference = null;
    let scene = 'desk';
    if (!desk) {
      if (!expected || expected.width !== frame.width || expected.height !== frame.height) {
        expected = await expectedEndPicture(page, frame.width, frame.height);
      }
      difference = endPictureDifference(frame, expected);
      end = difference < kEndPictureLimit;
      scene = end ? 'end' : sceneOf(frame);
      if (scene === 'end' && !end) scene = 'other';  // a sky, but not the end picture as drawn
    }
    const previous = frames.at(-1);
    frames.push({ at, desk, end, scene, difference });
    for (const waiter of [...waiters]) waiter();
    if (keep && (!previous || previous.scene !== scene) && kept < 16) {
      await fs.mkdir(kShotsDir, { recursive: true });
      await fs.writeFile(path.join(kShotsDir, `${keep}-${String(++kept).padStart(2, '0')}-${scene}.png`), png);
    }
  };
  cdp.on('Page.screencastFrame', ({ data, metadata, sessionId }) => {
    cdp.send('Page.screencastFrameAck', { sessionId }).catch(() => {});
    const item = { png: Buffer.from(data, 'base64'), at: metadata.timestamp * 1000 };
    pending.push(item);
    working = working.then(() => look(pending.shift())).catch((error) => { frames.error = error; });
  });
  await cdp.send('Page.startScreencast', { format: 'png', maxWidth: 640, maxHeight: 480, everyNthFrame: 1 });
  return {
    frames,
    // Until `test(frames)` holds, as the frames come in.
    waitFor(test, why, { timeout = 30_000 } = {}) {
      return new Promise((resolve, reject) => {
        const check = () => {
          if (!test(frames)) return;
          waiters.delete(check);
          clearTimeout(timer);
          resolve();
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`waited ${timeout} ms for the frames to show ${why}: ${frames.length} frames seen`));
        }, timeout);
        waiters.add(check);
        check();
      });
    },
    async stop() {
      await cdp.send('Page.stopScreencast').catch(() => {});
      await working;
      await cdp.detach().catch(() => {});
      if (frames.error) throw frames.error;
      return frames;
    },
  };
}

// The show as the frames timed it: when its window first covered the page,
// when the end picture first showed, and when the page showed its desktop
// again (the show over), in ms since 1970; each null when not seen.
export function showTimes(frames) {
  const first = frames.findIndex((f) => !f.desk);
  if (first < 0) return { windowAt: null, endAt: null, scenes: [] };
  let last = frames.findIndex((f, i) => i > first && f.desk);
  if (last < 0) last = frames.length;
  const during = frames.slice(first, last);
  const endPicture = during.find((f) => f.end);
  const lastEndPicture = [...during].reverse().find((f) => f.end);
  const tunnel = during.find((f) => f.scene === 'tunnel');
  const lastTunnel = [...during].reverse().find((f) => f.scene === 'tunnel');
  return {
    windowAt: frames[first].at,
    tunnelAt: tunnel ? tunnel.at : null,
    lastTunnelAt: lastTunnel ? lastTunnel.at : null,
    endPictureAt: endPicture ? endPicture.at : null,
    lastEndPictureAt: lastEndPicture ? lastEndPicture.at : null,
    endAt: last < frames.length ? frames[last].at : null,
    framesSeen: during.length,
    // The scenes in the order they came, each with when it began (s from the window).
    scenes: during.reduce((list, f) => {
      if (list.length === 0 || list.at(-1)[0] !== f.scene) list.push([f.scene, +((f.at - frames[first].at) / 1000).toFixed(2)]);
      return list;
    }, []),
  };
}

// Counts, in the page, the display's animation frames and the frames the
// program draws, from now on; read with frameCounts(page). A frame of the
// show begins with a clear of the whole picture, and the program draws it in
// one go, from one wait for the browser to the next: a clear that follows a
// draw call starts a new frame, unless a frame began in the same go (a scene
// may clear again after others have drawn).
export const countFrames = (page) => page.evaluate(() => {
  const counts = { animationFrames: 0, frames: 0, from: performance.now() };
  window.pelFrameCounts = counts;
  const tick = () => {
    ++counts.animationFrames;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  let drew = false;
  let counted = false;  // a frame began in this go: until the program waits
  for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!type) continue;
    const clear = type.prototype.clear;
    type.prototype.clear = function (mask) {
      if (drew && !counted && (mask & this.COLOR_BUFFER_BIT)) {
        ++counts.frames;
        drew = false;
        counted = true;
        queueMicrotask(() => { counted = false; });
      }
      return clear.call(this, mask);
    };
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = type.prototype[name];
      type.prototype[name] = function (...args) {
        drew = true;
        return draw.apply(this, args);
      };
    }
  }
});

export const frameCounts = (page) => page.evaluate(() => ({ ...window.pelFrameCounts, to: performance.now() }));

// The shared tool that hears a recording against the decoders' render
// (tests/support/sound_match, built by the Linux build into build/bin).
export function findSoundMatch() {
  const candidates = [process.env.PEL_SOUND_MATCH, path.join(kBinDir, '..', '..', 'build', 'tests', 'sound_match')];
  for (const c of candidates) if (c) return c;
  return null;
}

// The page's sound, from `fromEpochMs` on, as a WAV (written to the shots
// folder as `name`.wav), and where on that recording's clock the program
// started its output and the show ended (seconds from its start). A context
// that was closed or suspended plays nothing: the recording is taken as
// silent after its last block, up to `padToEpochMs`.
export async function recordedShow(page, name, { fromEpochMs, endEpochMs, padToEpochMs }) {
  const recording = await soundRecording(page);
  assert.ok(recording, 'the page made no audio context');
  const rate = recording.rate;
  const toFrame = (epochMs) => Math.round(contextTimeAt(recording, epochMs) * rate);
  const connect = recording.events.find((e) => e.what === 'connect');
  assert.ok(connect, `nothing was connected to the destination: ${JSON.stringify(recording.events)}`);
  const from = Math.max(0, toFrame(fromEpochMs));
  const state = recording.events.at(-1).state;
  const quiet = state === 'closed' || state === 'suspended' ||
      recording.events.some((e) => e.what === 'close' || e.what === 'suspend');
  const to = Math.max(recording.lastFrame, quiet ? toFrame(padToEpochMs) : 0);
  const samples = new Int16Array(Math.max(0, to - from) * 2);
  samples.set(recording.frames.subarray(from * 2, Math.min(recording.frames.length, to * 2)));
  const wav = path.join(kShotsDir, `${name}.wav`);
  await fs.mkdir(kShotsDir, { recursive: true });
  await fs.writeFile(wav, wavBytes(rate, 2, samples));
  return {
    wav,
    rate,
    recording,
    seconds: samples.length / 2 / rate,
    startAt: Math.round(connect.contextTime * rate - from) / rate,
    endAt: (toFrame(endEpochMs) - from) / rate,
    // What placed it on the page's clock.
    clock: outputTimestampsHold(recording) ? 'output timestamps' : 'currentTime as blocks came',
  };
}

// Runs sound_match on a recording; returns { status, report }.
export function soundMatch(wav, args) {
  const tool = findSoundMatch();
  const data = path.join(kBinDir, 'data');
  const run = spawnSync(tool, [...args, '--data', data, wav], { encoding: 'utf8' });
  if (run.error) throw new Error(`sound_match (${tool}) did not run: ${run.error.message}`);
  return { status: run.status, report: `${run.stdout}${run.stderr}` };
}
