// sound_tap_test.mjs - the harness's sound tap (sound_tap.mjs) and its
// browser without the autoplay switch: what reaches a destination is
// recorded whatever node makes it (a script processor, an AudioWorklet node,
// an oscillator), at its pitch and level and on the context's clock; what
// does not reach it is not; and, without the switch, a context plays only
// when the viewer's press starts it.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { contextTimeAt, launchBrowser, soundRecording, startServer, wavBytes } from './harness.mjs';

// Three tones, one after the other, each from another kind of node connected
// to the destination (0.6 s each, amplitude 0.5), with a 3 kHz tone beside
// them that never reaches it. Each tone's span on the context's clock is
// kept in window.spans.
const kPage = `<!doctype html>
<html><head><meta charset="utf-8"><title>tap</title></head>
<body>
<button id="press" style="position: absolute; left: 10px; top: 10px; width: 100px; height: 40px;">press</button>
<script>
  window.early = new AudioContext({ sampleRate: 44100 });
  window.early.resume();
  window.spans = [];
  const worklet = URL.createObjectURL(new Blob([\`
    class Tone extends AudioWorkletProcessor {
      constructor() { super(); this.phase = 0; }
      process(inputs, outputs) {
        for (const channel of outputs[0]) {
          let phase = this.phase;
          for (let i = 0; i < channel.length; ++i) { channel[i] = 0.5 * Math.sin(phase); phase += 2 * Math.PI * 661.5 / sampleRate; }
        }
        this.phase += 2 * Math.PI * 661.5 / sampleRate * outputs[0][0].length;
        return true;
      }
    }
    registerProcessor('tone', Tone);\`], { type: 'text/javascript' }));
  const until = (context, t) => new Promise((resolve) => {
    const look = () => (context.currentTime >= t ? resolve() : setTimeout(look, 10));
    look();
  });
  document.getElementById('press').addEventListener('click', async () => {
    const context = new AudioContext({ sampleRate: 44100 });
    window.late = context;
    await context.audioWorklet.addModule(worklet);
    await until(context, 0.3);
    const aside = context.createOscillator();
    aside.frequency.value = 3000;
    const analyser = context.createAnalyser();
    aside.connect(analyser);
    aside.start();
    // A script processor at 441 Hz.
    const processor = context.createScriptProcessor(1024, 0, 2);
    let phase = 0;
    processor.onaudioprocess = (event) => {
      const l = event.outputBuffer.getChannelData(0);
      const r = event.outputBuffer.getChannelData(1);
      for (let i = 0; i < l.length; ++i) { l[i] = r[i] = 0.5 * Math.sin(phase); phase += 2 * Math.PI * 441 / 44100; }
    };
    let from = context.currentTime;
    processor.connect(context.destination);
    await until(context, from + 0.6);
    processor.disconnect(context.destination);
    window.spans.push({ hz: 441, from, to: context.currentTime });
    // An AudioWorklet node at 661.5 Hz.
    const tone = new AudioWorkletNode(context, 'tone', { outputChannelCount: [2] });
    from = context.currentTime;
    tone.connect(context.destination);
    await until(context, from + 0.6);
    tone.disconnect();
    window.spans.push({ hz: 661.5, from, to: context.currentTime });
    // An oscillator at 882 Hz, through a gain, started and stopped on the clock.
    const oscillator = context.createOscillator();
    oscillator.frequency.value = 882;
    const gain = context.createGain();
    gain.gain.value = 0.5;
    oscillator.connect(gain);
    gain.connect(context.destination);
    from = context.currentTime + 0.1;
    oscillator.start(from);
    oscillator.stop(from + 0.6);
    await until(context, from + 0.8);
    window.spans.push({ hz: 882, from, to: from + 0.6 });
    window.stamp = { epochMs: performance.timeOrigin + performance.now(), contextTime: context.currentTime };
    window.done = true;
  });
</script>
</body></html>
`;

let folder;
let server;
let browser;

before(async () => {
  folder = await fs.mkdtemp(path.join(os.tmpdir(), 'pel-tap-'));
  await fs.writeFile(path.join(folder, 'index.html'), kPage);
  server = await startServer(folder);
  browser = await launchBrowser({ autoplay: false, listen: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (folder) await fs.rm(folder, { recursive: true, force: true });
});

// The left channel's level and pitch over [from, to) seconds: root mean
// square, and the frequency its zero crossings give.
function measure(recording, from, to) {
  const a = Math.round(from * recording.rate);
  const b = Math.round(to * recording.rate);
  let sum = 0;
  let crossings = 0;
  let previous = 0;
  for (let i = a; i < b; ++i) {
    const x = (recording.frames[i * 2] || 0) / 32768;
    sum += x * x;
    if (i > a && (previous < 0) !== (x < 0)) ++crossings;
    previous = x;
  }
  return { rms: Math.sqrt(sum / Math.max(1, b - a)), hz: crossings / 2 / ((b - a) / recording.rate) };
}

test('without the autoplay switch a context plays only from the press; the tap records what reaches the ' +
     'destination from each kind of node, at its pitch, level and time, and nothing else', async () => {
  const page = await browser.open(server.url, { width: 320, height: 200 });
  try {
    await page.click('#press');
    await page.waitFor(() => window.late && window.late.state === 'running');
    // Made and resumed before any press: the browser holds it back.
    assert.equal(await page.evaluate(() => window.early.state), 'suspended');
    await page.waitFor(() => window.done, undefined, { timeout: 30_000 });
    const recording = await soundRecording(page);
    const spans = await page.evaluate(() => window.spans);
    assert.equal(recording.contextCount, 2);
    assert.equal(recording.rate, 44100);
    const made = recording.events.find((e) => e.what === 'made');
    assert.equal(made.inInput, 'click', `the context was not noted as made in the click: ${JSON.stringify(made)}`);
    await fs.writeFile(path.join(folder, 'tap.wav'), wavBytes(recording.rate, 2, recording.frames));
    const seen = [];
    for (const span of spans) {
      // Inside the span (its edges left out: a script processor's first
      // block may come late), the tone at its pitch and level: a sine of
      // amplitude 0.5 has an RMS of 0.354.
      const inside = measure(recording, span.from + 0.1, span.to - 0.05);
      seen.push({ hz: span.hz, ...inside });
      assert.ok(Math.abs(inside.hz - span.hz) < span.hz * 0.01, `the ${span.hz} Hz tone measures ${inside.hz} Hz`);
      assert.ok(Math.abs(inside.rms - 0.354) < 0.02, `the ${span.hz} Hz tone's level is ${inside.rms}`);
    }
    // The oscillator was started and stopped on the clock: silence on both
    // sides of it, to within a render quantum (128 frames, 3 ms).
    const oscillator = spans[2];
    assert.ok(measure(recording, oscillator.from - 0.05, oscillator.from - 0.004).rms < 0.001, 'sound before the start');
    assert.ok(measure(recording, oscillator.from + 0.004, oscillator.from + 0.05).rms > 0.3, 'no sound after the start');
    assert.ok(measure(recording, oscillator.to + 0.004, oscillator.to + 0.15).rms < 0.001, 'sound after the stop');
    // Before any node reached the destination: silence (the 3 kHz tone went
    // only to an analyser).
    assert.ok(measure(recording, 0.05, spans[0].from - 0.01).rms < 0.001, 'sound before the first tone');
    // The wall clock maps to the context's clock within the output's latency.
    const stamp = await page.evaluate(() => window.stamp);
    const mapped = contextTimeAt(recording, stamp.epochMs);
    assert.ok(mapped !== null && Math.abs(mapped - stamp.contextTime) < 0.25,
              `wall clock at context time ${stamp.contextTime} s maps to ${mapped} s`);
    console.log(`# tones seen: ${JSON.stringify(seen)}`);
  } finally {
    await page.close();
  }
});
