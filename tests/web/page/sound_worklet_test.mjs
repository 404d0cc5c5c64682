// sound_worklet_test.mjs - the sound output's processor and ring
// (platform/web/page/sound_worklet.js), run under node's vm as the browser
// runs it: once as the page's plain script (which gives the ring) and once as
// the worklet's module (which registers the processor), with render quanta
// of 128 frames and a port of our own. What the processor plays is what it
// was given, in order, left and right apart, across chunk and ring edges;
// running short after the sound began is counted, frame by frame, and before
// it is not; it reports how far it has played; it ends when told.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import vm from 'node:vm';

const kSource = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'platform',
                                       'web', 'page', 'sound_worklet.js'), 'utf8');
const kQuantum = 128;

// The page's side: the ring the script leaves on its global.
function pageRing() {
  const scope = vm.createContext({ Atomics, SharedArrayBuffer, Int32Array, Float32Array, Math });
  vm.runInContext(kSource, scope);
  assert.equal(typeof scope.pelSoundRing, 'function', 'the page script gives no pelSoundRing');
  return scope.pelSoundRing;
}

// The worklet's side: the processor class it registers, and a way to make
// one with a port whose posts are kept.
function workletProcessor() {
  const registered = {};
  class AudioWorkletProcessor {
    constructor() {
      const posted = [];
      this.port = { posted, onmessage: null, postMessage: (message) => posted.push(message) };
    }
  }
  const scope = vm.createContext({
    Atomics, SharedArrayBuffer, Int32Array, Float32Array, Math, AudioWorkletProcessor,
    registerProcessor: (name, type) => { registered[name] = type; },
  });
  vm.runInContext(kSource, scope);
  const Processor = registered['pel-sound-output'];
  assert.ok(Processor, 'the module registers no "pel-sound-output"');
  assert.equal(scope.pelSoundRing, undefined, 'the worklet side leaves the ring on its global');
  return (processorOptions) => {
    const processor = new Processor({ processorOptions });
    const send = (message) => processor.port.onmessage({ data: message });
    // One render quantum: [left, right] and whether to go on.
    const render = () => {
      const left = new Float32Array(kQuantum).fill(NaN);
      const right = new Float32Array(kQuantum).fill(NaN);
      const more = processor.process([], [[left, right]], {});
      return { left, right, more };
    };
    return { processor, send, render, posted: processor.port.posted };
  };
}

// Frame i of a test signal: left i + 1, right -(i + 1) (never 0).
const signal = (from, frames) => {
  const data = new Float32Array(frames * 2);
  for (let i = 0; i < frames; ++i) {
    data[i * 2] = from + i + 1;
    data[i * 2 + 1] = -(from + i + 1);
  }
  return data;
};

// The frames played, as left values, checking right mirrors them.
function played(quanta) {
  const out = [];
  for (const { left, right } of quanta) {
    for (let i = 0; i < left.length; ++i) {
      assert.ok(right[i] === -left[i] || (right[i] === 0 && left[i] === 0), `right channel at ${out.length} is not the left's mirror`);
      out.push(left[i]);
    }
  }
  return out;
}

test('the ring gives back what was written, in order, across its end and its indices\' wrap', () => {
  const Ring = pageRing();
  // [frames asked for, its capacity, frames per write, frames per read, writes, start index]
  const cases = [
    [1000, 1024, 300, 128, 40, 0],
    [1024, 1024, 1024, 128, 10, 0],
    [777, 1024, 128, 500, 60, 0],
    [34816, 65536, 2048, 128, 200, 0],  // the output's own
    [1000, 1024, 300, 128, 40, 2 ** 31 - 700],  // past the 32-bit index's sign
    [1000, 1024, 300, 128, 40, 2 ** 32 - 300],  // and past its wrap
  ];
  for (const [asked, capacity, perWrite, perRead, writes, start] of cases) {
    const what = `${asked} frames, writes of ${perWrite}, reads of ${perRead}, from ${start}`;
    const ring = new Ring(new SharedArrayBuffer(Ring.bytes(asked)));
    assert.equal(ring.capacity, capacity, what);
    ring.header[0] = start | 0;
    ring.header[1] = start | 0;
    let written = 0;
    const left = new Float32Array(perRead);
    const right = new Float32Array(perRead);
    const got = [];
    for (let w = 0; w < writes; ++w) {
      const n = ring.write(signal(written, perWrite), perWrite);
      assert.equal(n, Math.min(perWrite, capacity - (written - got.length)), `${what}: write ${w} fitted ${n}`);
      written += n;
      assert.equal(ring.available(), written - got.length, what);
      assert.equal(ring.space(), capacity - ring.available(), what);
      while (ring.available() >= perRead || (w === writes - 1 && ring.available() > 0)) {
        const r = ring.read(left, right, 0, perRead);
        for (let i = 0; i < r; ++i) {
          assert.equal(right[i], -left[i], what);
          got.push(left[i]);
        }
      }
    }
    assert.equal(got.length, written, what);
    got.forEach((x, i) => { if (x !== i + 1) assert.fail(`${what}: frame ${i} came back as ${x - 1}`); });
  }
});

test('a full ring takes nothing more, an empty one gives nothing', () => {
  const Ring = pageRing();
  const ring = new Ring(new SharedArrayBuffer(Ring.bytes(200)));
  const left = new Float32Array(64);
  const right = new Float32Array(64);
  assert.equal(ring.read(left, right, 0, 64), 0);
  assert.equal(ring.write(signal(0, 300), 300), 256);
  assert.equal(ring.write(signal(300, 10), 10), 0);
  assert.equal(ring.available(), 256);
  assert.equal(ring.read(left, right, 0, 64), 64);
  assert.equal(left[63], 64);
});

test('posted chunks play in order across quanta; silence before the sound is no underrun, running short after it is',
     () => {
  const make = workletProcessor();
  const { send, render, posted } = make({});
  // Before anything comes: silence, uncounted.
  const early = render();
  assert.ok(early.more);
  assert.ok(early.left.every((x) => x === 0) && early.right.every((x) => x === 0), 'no silence before the sound');
  // 2.5 quanta of silence mixed before the sound, then the sound in chunks of
  // sizes that cross the quanta.
  send({ chunk: new Float32Array(320 * 2) });
  const sizes = [2048, 100, 1000, 37];
  let at = 0;
  for (const [i, n] of sizes.entries()) {
    send({ chunk: signal(at, n), sounding: i === 0 });
    at += n;
  }
  const total = 320 + at;
  const quanta = [];
  for (let i = 0; i < Math.ceil(total / kQuantum) + 3; ++i) quanta.push(render());
  const out = played(quanta);
  assert.deepEqual(out.slice(0, 320), new Array(320).fill(0));
  for (let i = 0; i < at; ++i) if (out[320 + i] !== i + 1) assert.fail(`frame ${i} of the sound played as ${out[320 + i] - 1}`);
  assert.ok(out.slice(total).every((x) => x === 0), 'not silent once the chunks ran out');
  // The quanta past the last frame ran short: each one counted, with the
  // frames it lacked.
  const report = posted.filter((m) => m.played !== undefined).at(-1);
  assert.equal(report.played, total);
  assert.equal(report.underruns, quanta.length - Math.floor(total / kQuantum), JSON.stringify(report));
  assert.equal(report.missingFrames, quanta.length * kQuantum - total, JSON.stringify(report));
  assert.equal(report.sounding, true);
});

test('the processor reports every 1024 frames: how far it has played and how much it holds', () => {
  const { send, render, posted } = workletProcessor()({});
  send({ chunk: signal(0, 4096), sounding: true });
  for (let i = 0; i < 24; ++i) render();  // 3072 frames
  const reports = posted.filter((m) => m.played !== undefined);
  assert.deepEqual(reports.map((r) => [r.played, r.queued]), [[1024, 3072], [2048, 2048], [3072, 1024]]);
  assert.ok(reports.every((r) => r.underruns === 0 && r.missingFrames === 0));
});

test('with the shared ring, the processor plays what the page writes, and counts what it lacks', () => {
  const Ring = pageRing();
  const ring = new Ring(new SharedArrayBuffer(Ring.bytes(1000)));
  const { send, render, posted } = workletProcessor()({ ring: ring.buffer });
  let written = 0;
  const quanta = [];
  for (let round = 0; round < 20; ++round) {
    written += ring.write(signal(written, 300), 300);
    if (round === 0) send({ sounding: true });
    for (let q = 0; q < 2; ++q) quanta.push(render());
  }
  const out = played(quanta);
  // 300 frames a round against 256 played: never short, everything in order.
  for (let i = 0; i < out.length; ++i) if (out[i] !== i + 1) assert.fail(`frame ${i} played as ${out[i] - 1}`);
  // Now nothing more is written: what is left plays, then silence, each
  // quantum that ran short counted with the frames it lacked.
  const left = ring.available();
  const count = Math.ceil(left / kQuantum) + 2;
  const more = [];
  for (let i = 0; i < count; ++i) more.push(render());
  const tail = played(more);
  for (let i = 0; i < left; ++i) if (tail[i] !== written - left + i + 1) assert.fail(`frame ${i} of the rest`);
  assert.ok(tail.slice(left).every((x) => x === 0));
  const report = posted.filter((m) => m.played !== undefined).at(-1);
  assert.equal(ring.available(), 0);
  assert.equal(report.played, written);
  assert.equal(report.underruns, count - Math.floor(left / kQuantum));
  assert.equal(report.missingFrames, count * kQuantum - left);
});

test('told the output has ended, the processor ends', () => {
  const { send, render } = workletProcessor()({});
  send({ chunk: signal(0, 1024), sounding: true });
  assert.equal(render().more, true);
  send({ end: true });
  assert.equal(render().more, false);
});
