// sound_output_test.mjs - the page's sound output off its main thread: the
// program's mix played by our AudioWorklet processor (page/sound_worklet.js),
// kept far enough ahead that a busy main thread is not heard, in chromium
// without the autoplay switch, recorded by the harness's tap:
// - on a plain static server (no shared memory) the mix reaches the processor
//   as posted chunks; a stall of the page's main thread shorter than the mix
//   ahead loses nothing: no underrun, and the recording across it is the
//   show's sound (sound_match against the decoders' render);
// - a stall longer than the mix ahead runs the processor dry for about the
//   difference, and it counts that;
// - a cross-origin isolated page gets the shared ring, and plays the same;
// - where the processor's module does not load, a script processor plays the
//   show instead.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, startServer } from '../harness/harness.mjs';
import { recordedShow, soundMatch } from './listen_page.mjs';
import { holdEscapeUntilEnd, kBinDir, showUrl, waitForDialog, waitForDisplayWindow, waitForEnd } from './show_page.mjs';

const kRate = 44100;
// The output's node is connected after the turn in which the program starts
// its output and its soundtrack, so its first chunks hold the soundtrack's
// start (0.05 s after the connection here, loaded or not): a mix of silence
// made ahead of the soundtrack would hold it back by the whole mix ahead.
const kMaxStartAfterOutput = 0.4;

let browser;
before(async () => { browser = await launchBrowser({ autoplay: false, listen: true }); });
after(async () => { await browser.close(); });

async function openPage({ overrides = {}, headers = {} } = {}) {
  assert.ok(kBinDir, 'PEL_WEB_BIN_DIR names no folder: it must hold the built page');
  const server = await startServer(kBinDir, { overrides, headers });
  const page = await browser.open(showUrl(server), { width: 1024, height: 768 });
  return {
    page,
    async close() {
      await page.close().catch(() => {});
      await server.close();
    },
  };
}

const audioStats = (page) => page.evaluate(() => ({ ...window.Module.pelAudioStats }));

// The node types the page connected to its destination (the tap's log).
const connectedNodes = (page) => page.evaluate(() =>
  window.pelSoundTap.contexts.flatMap((c) => c.events.filter((e) => e.what === 'connect').map((e) => e.node)));

// Until the output has played `seconds` s of the program's sound.
const waitForPlayed = (page, seconds) => page.waitFor((frames) => {
  const stats = window.Module && window.Module.pelAudioStats;
  return stats && stats.sounded && stats.played >= frames;
}, Math.round(seconds * kRate), { timeout: 30_000 });

// Keeps the page's main thread busy for `ms` (the program, its frames and the
// mixing all wait); returns how long it was.
const stall = (page, ms) => page.evaluate((wanted) => {
  const from = performance.now();
  while (performance.now() - from < wanted) { /* busy */ }
  return performance.now() - from;
}, ms);

// When the page's states began, in ms since 1970.
const stateTimes = (page) => page.evaluate(() => {
  const at = {};
  for (const [state, t] of Object.entries(window.peloramaTimes)) at[state] = performance.timeOrigin + t;
  return at;
});

// Presses PLAY, waits for the sound, stalls the page for `stallMs` once it
// has played `stallAfter` s, lets it play on, and ends the show with Escape
// `endAfter` s after the stall; returns what the output counted on both
// sides of the stall and when the show ran (ms since 1970).
async function playWithStall(page, { stallAfter = 3, stallMs, endAfter = 2 }) {
  await waitForDialog(page);
  await page.press('Enter');
  await waitForDisplayWindow(page);
  await waitForPlayed(page, stallAfter);
  const before = await audioStats(page);
  const stalled = await stall(page, stallMs);
  await page.waitFor((frames) => window.Module.pelAudioStats.played >= frames, before.played + endAfter * kRate,
                     { timeout: 30_000 });
  const afterStall = await audioStats(page);
  const end = await holdEscapeUntilEnd(page, { timeout: 20_000 });
  assert.equal(end.outcome, 'ended');
  return { before, after: afterStall, stalled, times: await stateTimes(page) };
}

// The recording from the show's window to its end against the decoders'
// render: every second the show's sound, at its pitch and speed (sound_match,
// as the listening tests run it), then silence.
async function expectShowSound(page, name, times, { maxBadSeconds = 0 } = {}) {
  await page.waitFor(() => window.pelSound.state() === 'closed', undefined, { timeout: 10_000 });
  const sound = await recordedShow(page, name, {
    fromEpochMs: times.show - 500, endEpochMs: times.ended, padToEpochMs: times.ended + 2500,
  });
  const soundSeconds = sound.endAt - sound.startAt - 0.2;
  const run = soundMatch(sound.wav, [
    '--max-start', '3', '--sound-seconds', soundSeconds.toFixed(2), '--silence-after',
    (sound.endAt - sound.startAt + 0.3).toFixed(2), '--silence-seconds', '1.5', '--max-bad-seconds', String(maxBadSeconds),
  ]);
  const summary = `${name}: output started ${sound.startAt.toFixed(2)} s, show ended ${sound.endAt.toFixed(2)} s ` +
      `into the recording; sound_match exit ${run.status}:\n${run.report}`;
  console.log(summary.split('\n').map((l) => `# ${l}`).join('\n'));
  assert.equal(run.status, 0, summary);
  // No silence mixed ahead of the soundtrack: it starts as the output does.
  const begins = Number((/the show's sound begins ([\d.]+) s/.exec(run.report) || [])[1]);
  assert.ok(begins - sound.startAt <= kMaxStartAfterOutput,
            `the sound began ${(begins - sound.startAt).toFixed(2)} s after the output started:\n${summary}`);
}

const ms = (frames) => `${(frames / kRate * 1000).toFixed(0)} ms`;

test('the sound plays from the AudioWorklet, its mix posted to it in chunks; a 400 ms stall of the page is not ' +
     'heard', async () => {
  const { page, close } = await openPage();
  try {
    const run = await playWithStall(page, { stallMs: 400 });
    const stats = run.after;
    console.log(`# mix ahead ${ms(stats.aheadFrames)}; before the stall (the show loading and playing): ` +
                `longest wait for the main thread ${run.before.longestWaitMs.toFixed(0)} ms, fewest held ` +
                `${ms(run.before.lowestQueued)}, ${run.before.underruns} underruns; stalled ` +
                `${run.stalled.toFixed(0)} ms: fewest held ${ms(stats.lowestQueued)}, ` +
                `${stats.underruns - run.before.underruns} underruns (${ms(stats.missingFrames)} missing in all)`);
    assert.deepEqual(await connectedNodes(page), ['AudioWorkletNode']);
    assert.equal(stats.output, 'worklet');
    assert.equal(stats.shared, false, 'a page that is not cross-origin isolated has shared memory');
    assert.equal(stats.underruns - run.before.underruns, 0,
                 `the processor ran dry in a ${run.stalled.toFixed(0)} ms stall: ${JSON.stringify(stats)}`);
    await expectShowSound(page, 'worklet-stall', run.times);
  } finally {
    await close();
  }
});

test('a stall longer than the mix ahead runs the processor dry for about the difference, counted', async () => {
  const { page, close } = await openPage();
  try {
    const run = await playWithStall(page, { stallMs: 1500, endAfter: 1 });
    const missing = run.after.missingFrames - run.before.missingFrames;
    const ahead = run.after.aheadFrames + run.after.chunkFrames;  // at most this much was held
    const expected = run.stalled / 1000 * kRate - ahead;
    console.log(`# stalled ${run.stalled.toFixed(0)} ms: ${run.after.underruns - run.before.underruns} underruns, ` +
                `${ms(missing)} missing (at least ${ms(expected)} expected)`);
    assert.ok(run.after.underruns > run.before.underruns, `no underrun counted: ${JSON.stringify(run.after)}`);
    assert.ok(missing >= expected - 0.15 * kRate && missing <= run.stalled / 1000 * kRate,
              `${ms(missing)} missing after a ${run.stalled.toFixed(0)} ms stall with ${ms(ahead)} ahead`);
  } finally {
    await close();
  }
});

test('a cross-origin isolated page feeds the processor through the shared ring', async () => {
  const { page, close } = await openPage({
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
  });
  try {
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
    const run = await playWithStall(page, { stallMs: 400 });
    assert.deepEqual(await connectedNodes(page), ['AudioWorkletNode']);
    assert.equal(run.after.output, 'worklet');
    assert.equal(run.after.shared, true);
    assert.equal(run.after.underruns - run.before.underruns, 0,
                 `the processor ran dry in a ${run.stalled.toFixed(0)} ms stall: ${JSON.stringify(run.after)}`);
    await expectShowSound(page, 'worklet-shared', run.times);
  } finally {
    await close();
  }
});

test('where the processor\'s module does not load, a script processor plays the show', async () => {
  const { page, close } = await openPage({ overrides: { 'sound_worklet.js': null } });
  try {
    await waitForDialog(page);
    await page.press('Enter');
    await waitForDisplayWindow(page);
    await page.waitFor(() => window.Module.pelAudioStats.output !== 'loading', undefined, { timeout: 20_000 });
    assert.equal((await audioStats(page)).output, 'script-processor');
    const end = await waitForEnd(page);
    assert.equal(end.outcome, 'ended');
    assert.deepEqual(await connectedNodes(page), ['ScriptProcessorNode']);
    // The main thread's own stalls as the show loads may be heard here (the
    // browser plays the last block again): its first two seconds are let go.
    await expectShowSound(page, 'script-processor', await stateTimes(page), { maxBadSeconds: 2 });
  } finally {
    await close();
  }
});
