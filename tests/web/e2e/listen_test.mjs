// listen_test.mjs - the show in the real page as a viewer hears and times it,
// in a chromium started without the autoplay switch (so the browser's own
// rule decides when the page may play: from the viewer's press on):
// - after a real PLAY press (Enter, or a click), the page's sound, recorded
//   by the harness's tap on what reaches the destination, is the show's
//   soundtrack from the first second to the end, at its pitch and speed,
//   and silence follows the end (the shared sound_match compares it with the
//   decoders' render of data/soundtrack.halvo);
// - the audio context that plays was made or resumed inside the press's own
//   event (WebKit lets nothing later start it);
// - the sound stops when the show ends early (Escape), with the window's
//   close control, when the page is left, and after an error box;
// - a context the browser still holds back plays from the viewer's next tap;
// - against the wall clock, from the show's window first covering the page
//   (the browser's own timestamps of the frames it composed): the show ends
//   by itself near its 16 s, bounded from both sides; the end picture shows
//   from its 14th second, to the end; the program draws no more frames than
//   the display's animation frames.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { promises as fs } from 'node:fs';
import path from 'node:path';

import { kEngine, launchBrowser, recordSink, soundRecording, wavBytes } from '../harness/harness.mjs';
import {
  countFrames, frameCounts, recordedShow, showTimes, soundMatch, watchTimeline,
} from './listen_page.mjs';
import {
  clickControl, expectLogs, holdEscapeUntilEnd, kLog, kShotsDir, openShow, waitForButtons, waitForDialog,
  waitForDisplayWindow, waitForEnd, waitForMessageBox, chromiumOnly,
} from './show_page.mjs';

let browser;
before(async () => { browser = await launchBrowser({ autoplay: false, listen: true }); });
after(async () => { await browser.close(); });

// The clock counts timer ticks from the window's creation, the show ends after
// the 16th, and the window shows once its GL context is made, within a second
// of the timer's start: left alone the show lasts 15 to 16 s from its window.
// Ticks that fall due together (a page busy for more than a second, as a
// loaded machine makes it while the show loads) reach the clock as one, so
// each such second lengthens the show by one; the upper bound allows three of
// them, far below the 32 s of a clock at half pace. The lower bound allows two
// seconds of the window's set-up after the timer's start (a clock at double
// pace gives 8 s).
const kShowSeconds = [14.0, 19.0];
// The tunnel from the first tick (later when the set-up took longer).
const kTunnelFrom = [0.0, 3.0];
// The end picture shows at clock 14 (then black, clock 15): from the 14th
// tick, for one tick, two before the end (a scene a tick early or late is
// off by a second). The frames' timestamps come a frame or more apart (5 a
// second on a loaded machine), and two ticks that merge make one clock value
// last longer and the next shorter: hence the margins.
const kEndPictureFrom = [12.0, 17.0];
const kEndPictureSpan = [0.5, 1.7];
const kEndPictureToEnd = [1.5, 2.9];

// Waits until the page's recording reaches `seconds` past the end, or until
// its context no longer plays (closed or suspended: silent from then on).
async function waitForQuiet(page, endEpochMs, seconds) {
  await page.waitFor(([end, wanted]) => {
    const tap = window.pelSoundTap;
    if (!tap) return true;
    return tap.contexts.every((c) => {
      const context = c.events.at(-1);
      if (context.state === 'closed' || context.state === 'suspended') return true;
      const last = c.clock.at(-1);
      return last && performance.timeOrigin + last.arrivedAt > end + wanted * 1000;
    });
  }, [endEpochMs, seconds], { timeout: 30_000 });
}

// The sound server's recording's dropouts: runs of digital silence (both
// channels exactly 0, 2 ms or more) inside its sound, each { at (s),
// seconds }. The soundtrack has none; a loaded machine gave 9 to 13 of
// them, 0.17 to 0.27 s in all, in Firefox and WebKit; unloaded none.
const kMostDropped = 1.0;
function dropouts(samples, rate) {
  const frames = samples.length / 2;
  const silent = (i) => samples[i * 2] === 0 && samples[i * 2 + 1] === 0;
  let first = 0;
  while (first < frames && silent(first)) ++first;
  let last = frames - 1;
  while (last > first && silent(last)) --last;
  const runs = [];
  for (let i = first; i <= last;) {
    if (!silent(i)) {
      ++i;
      continue;
    }
    let j = i;
    while (j <= last && silent(j)) ++j;
    if (j - i >= rate * 0.002) runs.push({ at: i / rate, seconds: (j - i) / rate });
    i = j;
  }
  return runs;
}

// When the page's states began, in ms since 1970 (loader.js notes them).
const stateTimes = (page) => page.evaluate(() => {
  const times = {};
  for (const [state, at] of Object.entries(window.peloramaTimes || {})) times[state] = performance.timeOrigin + at;
  return times;
});

// The recording against the render: the sound starts within `maxStart` s of
// the show's window (`from`, ms since 1970), is the show's up to `untilEnd` s
// before its end (`end`), and is silent from `quietAfter` s after the end for
// `quietFor` s. The program's output starts as the show loads, while the
// page's main thread is busy for a second or more on a loaded machine: the
// script processor misses its turns there, and the browser plays its last
// blocks again (the AudioWorklet to come, with a buffer deeper than such a
// stall, mends it). So the sound's first two seconds may be another sound,
// though at the show's level (never silence); every later one must be the
// show's. The AudioWorklet now plays the output, 0.74 s mixed ahead, but the
// mix is still made on the main thread, and the show's loading holds that
// longer on a loaded machine: WebKit, beside the rest of the browser tests
// at a load of 50 on 15 cores, played 0.12 and 0.21 s of silence 1.3 s
// into the sound (none in Firefox, none in either unloaded); so the rule
// holds in every engine.
async function expectShowSound(page, name, { from, end }, { maxStart = 2.5, untilEnd = 0.2, quietAfter = 0.3,
                                                               quietFor = 1.5 } = {}) {
  // A context that was closed is silent from its last block: padded up to
  // well past the silence listened to (sound_match places that from the
  // sound's start as it finds it, which may come later than the output's).
  const sound = await recordedShow(page, name, {
    fromEpochMs: from - 500, endEpochMs: end, padToEpochMs: end + (quietAfter + quietFor + 1.5) * 1000,
  });
  const stats = await page.evaluate(() => (window.Module && Module.pelAudioStats ? { ...Module.pelAudioStats } : null));
  // A frame the processor had to play as silence delays all that follows by
  // a frame (nothing of the mix is skipped), so the show's end cuts that much
  // off the sound's end: listened to up to the end less what went missing,
  // which may be a second at the most.
  const missingSeconds = stats ? stats.missingFrames / 44100 : 0;
  assert.ok(missingSeconds <= 1,
            `${name}: ${missingSeconds.toFixed(2)} s of the sound went missing (${stats && stats.underruns} underruns)`);
  const soundSeconds = sound.endAt - sound.startAt - untilEnd - missingSeconds;
  // Past the first two seconds, a second the output ran short in (its own
  // count of the frames it lacked) may be another sound at the show's level
  // too: as many as those frames can spoil, and never silence.
  const spoilable = missingSeconds > 0 ? Math.ceil(missingSeconds) + 1 : 0;
  const silenceAfter = sound.endAt - sound.startAt + quietAfter;
  const run = soundMatch(sound.wav, [
    '--max-start', String(maxStart + 0.5), '--sound-seconds', soundSeconds.toFixed(2),
    '--silence-after', silenceAfter.toFixed(2), '--silence-seconds', String(quietFor),
    '--max-bad-seconds', String(2 + spoilable),
  ]);
  const summary = `${name}: output started ${sound.startAt.toFixed(2)} s, show ended ${sound.endAt.toFixed(2)} s ` +
      `into the recording (its window at 0.50 s; placed by ${sound.clock}); the output's counts: ` +
      `${stats ? `${stats.output}, ${stats.underruns} underruns (${stats.missingFrames} frames), longest wait ` +
                 `${Math.round(stats.longestWaitMs)} ms` : 'none'}; sound_match exit ${run.status}:\n${run.report}`;
  console.log(summary.split('\n').map((l) => `# ${l}`).join('\n'));
  assert.equal(run.status, 0, summary);
  const verdicts = [...run.report.matchAll(/^\s*(\d+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+\S+\s+\S+\s+(.+)$/gm)]
    .map(([, second, heard, reference, verdict]) => ({ second: Number(second), heard: Number(heard),
                                                       reference: Number(reference), verdict: verdict.trim() }));
  assert.ok(verdicts.length >= Math.floor(soundSeconds), `no verdict for each second in the report:\n${summary}`);
  const bad = verdicts.filter((v) => v.verdict !== "show's sound" &&
      (v.second > 1 || v.verdict !== 'OTHER SOUND' || Math.abs(v.heard - v.reference) > 6));
  const unexplained = bad.filter((v) => v.verdict !== 'OTHER SOUND' || Math.abs(v.heard - v.reference) > 6);
  assert.ok(unexplained.length === 0 && bad.length <= spoilable,
            `seconds that are not the show's sound (${spoilable} may be, for ${missingSeconds.toFixed(2)} s ` +
            `missing): ${JSON.stringify(bad)}\n${summary}`);
  return sound;
}

// The context that played was made or resumed inside the viewer's press of
// this kind (its own event's task).
function expectStartedInPress(sound, kind) {
  const inPress = sound.recording.events.filter((e) => (e.what === 'made' || e.what === 'resume') && e.inInput);
  assert.ok(inPress.some((e) => e.inInput === kind),
            `the audio context was neither made nor resumed inside the ${kind}: ` +
            JSON.stringify(sound.recording.events.map(({ what, state, inInput }) => ({ what, state, inInput }))));
}

const seconds = (ms) => (ms / 1000).toFixed(2);

// Until the program's output has played `seconds` s on its context's clock.
const waitForSound = (page, seconds) => page.waitFor((wanted) => {
  const tap = window.pelSoundTap;
  const c = tap && tap.contexts.find((x) => x.events.some((e) => e.what === 'connect'));
  const connect = c && c.events.find((e) => e.what === 'connect');
  return connect && c.clock.length > 0 && c.clock.at(-1).currentTime > connect.contextTime + wanted;
}, seconds, { timeout: 30_000 });

// The frames up to the desktop shown again after the show (the page's logs).
async function wholeTimeline(timeline) {
  await timeline.waitFor((frames) => showTimes(frames).endAt !== null, 'the show\'s window and then the desktop');
  return timeline.stop();
}

test('Enter plays the show: its sound from the first second to the end, at its pitch and speed, then ' +
     'silence; it ends by itself near 16 s, the end picture from its 14th second; frames at the display\'s pace',
     chromiumOnly, async () => {
  const show = await openShow(browser, { width: 1024, height: 768 });
  const { page } = show;
  try {
    await waitForDialog(page);
    await countFrames(page);
    const timeline = await watchTimeline(page, { keep: 'listen-enter' });
    await page.press('Enter');
    await waitForDisplayWindow(page);
    const end = await waitForEnd(page);
    assert.equal(end.outcome, 'ended');
    const counts = await frameCounts(page);
    const frames = await wholeTimeline(timeline);
    const times = showTimes(frames);
    const t = (at) => (at === null || at === undefined ? null : (at - times.windowAt) / 1000);
    const length = t(times.endAt);
    const seen = `scenes (s from the window): ${JSON.stringify(times.scenes)}`;
    console.log(`# the show's window for ${length.toFixed(2)} s; ${times.framesSeen} frames composed; ${seen}`);
    assert.ok(length >= kShowSeconds[0] && length <= kShowSeconds[1],
              `the show lasted ${length.toFixed(2)} s from its window, not ${kShowSeconds.join(' to ')} s; ${seen}`);
    assert.ok(times.tunnelAt !== null && times.endPictureAt !== null, `no tunnel or no end picture; ${seen}`);
    const within = (value, [low, high], what) =>
      assert.ok(value >= low && value <= high, `${what} ${value.toFixed(2)} s, not ${low} to ${high} s; ${seen}`);
    within(t(times.tunnelAt), kTunnelFrom, 'the tunnel came');
    within(t(times.endPictureAt), kEndPictureFrom, 'the end picture came');
    within((times.endAt - times.endPictureAt) / 1000, kEndPictureToEnd, 'from the end picture to the end:');
    within((times.lastEndPictureAt - times.endPictureAt) / 1000, kEndPictureSpan, 'the end picture showed for');
    assert.ok(times.lastTunnelAt < times.endPictureAt, `the tunnel after the end picture; ${seen}`);
    // Its last second is black: the picture is drawn with the alpha the
    // last slide left, which is none by then.
    const afterEnd = frames.filter((f) => !f.desk && f.at > times.lastEndPictureAt && f.at < times.endAt);
    assert.ok(afterEnd.length > 0 && afterEnd.every((f) => f.scene === 'black'),
              `the frames after the end picture are not all black; ${seen}`);
    // The program's frames, no more than the display's (each swap waits for
    // the next animation frame): a backend that let the program run ahead
    // would draw several for each.
    const { animationFrames } = counts;
    console.log(`# frames: ${counts.frames} drawn, ${animationFrames} animation frames in ` +
                `${seconds(counts.to - counts.from)} s`);
    assert.ok(counts.frames > 0, 'the program drew nothing');
    assert.ok(counts.frames <= animationFrames * 1.02 + 3,
              `the program drew ${counts.frames} frames in ${animationFrames} animation frames`);

    await waitForQuiet(page, times.endAt, 2.5);
    const sound = await expectShowSound(page, 'listen-enter', { from: times.windowAt, end: times.endAt });
    expectStartedInPress(sound, 'keydown');
  } finally {
    await show.close();
  }
});

// In every engine.
test('a click on PLAY starts the sound with the show; Escape ends it early and the sound with it', async () => {
  const show = await openShow(browser, { width: 1024, height: 768 });
  const { page } = show;
  try {
    await waitForDialog(page);
    await clickControl(page, 1);
    await waitForDisplayWindow(page);
    await waitForSound(page, 4);
    const end = await holdEscapeUntilEnd(page, { timeout: 10_000 });
    assert.equal(end.outcome, 'ended');
    const times = await stateTimes(page);
    await waitForQuiet(page, times.ended, 2.5);
    const sound = await expectShowSound(page, 'listen-escape', { from: times.show, end: times.ended });
    assert.ok(sound.endAt - sound.startAt < 10, `the show was not ended early: ${sound.endAt} s`);
    expectStartedInPress(sound, 'click');
  } finally {
    await show.close();
  }
});

test('the close control of the show\'s window ends the sound with the show', chromiumOnly, async () => {
  const show = await openShow(browser, { width: 1024, height: 768 });
  const { page } = show;
  try {
    await waitForDialog(page);
    await clickControl(page, 1007);
    await waitForButtons(page, { 1007: { checked: true } }, '"window"');
    await clickControl(page, 1);
    await waitForDisplayWindow(page);
    await waitForSound(page, 3);
    await page.click('.pel-window .pel-close');
    const end = await waitForEnd(page, { timeout: 10_000 });
    assert.equal(end.outcome, 'closed');
    const times = await stateTimes(page);
    await waitForQuiet(page, times.ended, 2.5);
    const sound = await expectShowSound(page, 'listen-close', { from: times.show, end: times.ended });
    expectStartedInPress(sound, 'click');
  } finally {
    await show.close();
  }
});

// Leaving the page: the browser fires pagehide (and a page kept for going
// back stays alive); the sound stops with it, and the program, told its
// window was closed, ends.
test('leaving the page stops the sound and ends the program', chromiumOnly, async () => {
  const show = await openShow(browser);
  const { page } = show;
  try {
    await waitForDialog(page);
    await page.press('Enter');
    await waitForDisplayWindow(page);
    await waitForSound(page, 2);
    const left = await page.evaluate(() => {
      window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
      return performance.timeOrigin + performance.now();
    });
    const end = await waitForEnd(page, { timeout: 10_000 });
    assert.equal(end.outcome, 'closed');
    const times = await stateTimes(page);
    await waitForQuiet(page, left, 2.5);
    await expectShowSound(page, 'listen-leave', { from: times.show, end: left });
  } finally {
    await show.close();
  }
});

// The soundtrack missing: the output was opened and started (the context the
// press made runs), then the show cannot start: the box, and the program
// ends. Nothing was heard, and the context is closed with the program.
test('an error box ends the program and its audio output with it', chromiumOnly, async () => {
  const show = await openShow(browser, { overrides: { 'soundtrack.halvo': null } });
  const { page } = show;
  try {
    await waitForDialog(page);
    await page.press('Enter');
    const box = await waitForMessageBox(page);
    assert.equal(box.text, "Can't load texture or music.");
    await page.waitFor(() => globalThis.pelSound.state() === 'running');
    await page.press('Enter');
    const end = await waitForEnd(page);
    expectLogs(end, kLog.initStart, kLog.errorStart + kLog.rendererFailed, 'the soundtrack missing');
    const times = await stateTimes(page);
    await waitForQuiet(page, times.ended, 2.5);
    const recording = await soundRecording(page);
    const states = recording.events.map(({ what, state, inInput }) => ({ what, state, inInput }));
    assert.ok(recording.events.some((e) => e.what === 'close'), `the context was not closed: ${JSON.stringify(states)}`);
    assert.equal(await page.waitFor(() => globalThis.pelSound.state() === 'closed' && 'closed'), 'closed');
    assert.ok(recording.events.some((e) => e.what === 'made' && e.inInput === 'keydown'), JSON.stringify(states));
    assert.ok(recording.frames.every((x) => x === 0), 'something was played');
  } finally {
    await show.close();
  }
});

// The page's context held back (made before any press: the browser's rule
// keeps it suspended) is resumed by the viewer's next tap on a touch screen,
// whose press (pointerdown) is no gesture there: its pointerup, touchend and
// click are.
test('a context the browser holds back plays from the viewer\'s next tap', chromiumOnly, async () => {
  const touching = await launchBrowser({ autoplay: false, touch: true });
  try {
    const show = await openShow(touching);
    const { page } = show;
    try {
      await waitForDialog(page);
      assert.equal(await page.evaluate(() => globalThis.pelSound.context(44100).state), 'suspended');
      await page.raw.touchscreen.tap(20, 20);  // the desktop, beside the dialog
      await page.waitFor(() => globalThis.pelSound.state() === 'running', undefined, { timeout: 10_000 });
    } finally {
      await show.close();
    }
  } finally {
    await touching.close();
  }
});

// In Firefox and WebKit (chromium has the cases above): Enter plays the show
// and its sound, heard from the show's window to its end and silent after,
// both as the page's tap records it and as the sound server plays it (its
// null sink's monitor); the audio context was started inside the press.
// Times are the page's own (when it showed the window and the end): the
// X screen's frames are too far behind here to time the show by.
test('Enter plays the show with its sound, from the window to the end, and silence after (tap and sound server)',
     { skip: kEngine === 'chromium' && 'chromium: the cases above' }, async () => {
  const show = await openShow(browser, { width: 1024, height: 768 });
  const { page } = show;
  try {
    await waitForDialog(page);
    const sink = await recordSink();
    let sinkSound;
    try {
      await page.press('Enter');
      await waitForDisplayWindow(page);
      const end = await waitForEnd(page);
      expectLogs(end, kLog.initStart + kLog.initRenderer + kLog.initEnd, kLog.errorStart + kLog.errorEnd, 'the show');
      assert.equal(end.outcome, 'ended');
      const times = await stateTimes(page);
      await waitForQuiet(page, times.ended, 2.5);
      // The sink's recording runs on past the silence that is listened to.
      await sink.waitUntil(times.ended + 3_500);
      sinkSound = await sink.stop();
      const sound = await expectShowSound(page, `listen-${kEngine}`, { from: times.show, end: times.ended });
      expectStartedInPress(sound, 'keydown');
      // The sound server heard the same, on the wall clock from its start.
      const from = Math.max(0, Math.round(((times.show - 500 - sinkSound.startedAt) / 1000) * sinkSound.rate));
      const samples = sinkSound.frames.subarray(from * 2);
      const wav = path.join(kShotsDir, `listen-${kEngine}-sink.wav`);
      await fs.writeFile(wav, wavBytes(sinkSound.rate, 2, samples));
      const showSeconds = (times.ended - times.show) / 1000;
      // The browser's own path to the server drops out on a loaded machine
      // (the page's tap above holds every frame): the null sink fills what
      // came late with digital silence and drops some of what follows, and
      // each such shift breaks the seconds' alignment with the render.
      // Where there are dropouts, bounded, what the server got is judged by
      // its start, speed and length and the silence after, not second by
      // second.
      const drops = dropouts(samples, sinkSound.rate);
      const dropped = drops.reduce((sum, d) => sum + d.seconds, 0);
      const run = soundMatch(wav, [
        '--max-start', '3', '--sound-seconds', (showSeconds - 0.2).toFixed(2),
        '--silence-after', (showSeconds + 1.3).toFixed(2), '--silence-seconds', '1.5', '--max-bad-seconds', '2',
        ...(drops.length > 0 ? ['--min-correlation', '0', '--max-drift', '30'] : []),
      ]);
      const summary = `the sound server's recording (${(samples.length / 2 / sinkSound.rate).toFixed(2)} s, ` +
          `the window at 0.50 s, the end at ${(showSeconds + 0.5).toFixed(2)} s; ${drops.length} dropouts, ` +
          `${(dropped * 1000).toFixed(0)} ms: ${JSON.stringify(drops.map((d) => [+d.at.toFixed(2), +(d.seconds * 1000).toFixed(1)]))}` +
          `): sound_match exit ${run.status}:\n${run.report}`;
      console.log(summary.split('\n').map((l) => `# ${l}`).join('\n'));
      assert.equal(run.status, 0, summary);
      assert.ok(dropped <= kMostDropped, `the sound server's recording dropped out for ${dropped.toFixed(3)} s:\n${summary}`);
    } finally {
      if (!sinkSound) await sink.stop().catch(() => {});
    }
  } finally {
    await show.close();
  }
});
