// sound_clock_test.mjs - how the sound tap places a recording on the page's
// clock (sound_tap.mjs: outputTimestampsHold, contextTimeAt), from the notes
// the page takes as each block arrives, as each engine gives them: chromium's
// output timestamps, which hold; WebKitGTK's, whose performanceTime runs
// ahead of the moment by the context's own time; and none asked (Firefox and
// WebKit in the tests), where the context's currentTime at each arrival, less
// its latency, places it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { contextTimeAt, outputTimestampsHold } from './sound_tap.mjs';

// A context started at page time `startMs` (performance.now()), heard
// `latency` s after it renders; a block arrives every 46 ms for `seconds`.
// `stamp(renderedAt, now)` gives the output timestamp the engine answers at
// page time `now` (ms), or null.
function notes({ startMs = 2000, seconds = 16, latency = 0.04, stamp }) {
  const clock = [];
  for (let now = startMs + 46; now < startMs + seconds * 1000; now += 46) {
    const currentTime = (now - startMs) / 1000;
    const given = stamp(currentTime - latency, now);
    clock.push({ contextTime: given ? given.contextTime : null, performanceTime: given ? given.performanceTime : null,
                 currentTime, arrivedAt: now, latency });
  }
  return { timeOrigin: 1_800_000_000_000, clock };
}

const kCases = [
  // What is heard at `now` was rendered `latency` earlier: the engine says so.
  { engine: 'chromium', hold: true, stamp: (heard, now) => ({ contextTime: heard, performanceTime: now }) },
  // WebKitGTK 2.50: the context time heard, at the moment asked plus that time.
  { engine: 'webkit, its timestamps', hold: false,
    stamp: (heard, now) => ({ contextTime: heard, performanceTime: now + heard * 1000 }) },
  // Ahead by a constant (a timestamp in the future of its asking).
  { engine: 'timestamps from the future', hold: false,
    stamp: (heard, now) => ({ contextTime: heard, performanceTime: now + 300 }) },
  { engine: 'none asked', hold: false, stamp: () => null },
];

test('the recording is placed on the page\'s clock by the output timestamps only where they hold, else by ' +
     'currentTime as blocks came, within 10 ms either way', () => {
  for (const { engine, hold, stamp } of kCases) {
    const recording = notes({ stamp });
    assert.equal(outputTimestampsHold(recording), hold, `${engine}: the timestamps hold`);
    // The context's time heard at page times through the show, and past it
    // (the show's end and the silence after it are placed by the last notes).
    for (const atMs of [2500, 9000, 17000, 19500]) {
      const heard = (atMs - 2000) / 1000 - 0.04;
      const mapped = contextTimeAt(recording, recording.timeOrigin + atMs);
      assert.ok(Math.abs(mapped - heard) < 0.01, `${engine}: page time ${atMs} ms maps to ${mapped} s, not ${heard} s`);
    }
  }
});
