// sound_tap.mjs - what the page plays, recorded in the page itself: a tap on
// everything that reaches an audio context's destination, and a log of the
// contexts' lives (made, resumed, suspended, closed; each call noted with
// whether it ran inside the viewer's input: a trusted key, click or tap
// event's own task).
//
// The tap is a script for the page, run before any of the page's own
// (playwright's addInitScript; other drivers: a preload script). It wraps
// the audio context constructors and AudioNode.prototype.connect and
// disconnect, so whatever node the page connects to a destination (a script
// processor, an AudioWorklet node, a buffer source) is connected to the
// tap's recorder too: the recording does not depend on how the page makes
// its sound. The recorder is an AudioWorklet node of its own (on the audio
// thread: a busy page main thread loses none of it), feeding the
// destination through a gain of 0, so what is heard is unchanged. It hands
// blocks of 2048 frames (46 ms) to the page's main thread, each with its first
// frame of the context's clock (currentFrame), so the recording is placed on
// that clock, gaps and all; the main thread notes, as each block arrives,
// the context's output timestamp (context time against performance.now())
// and its currentTime, which place the recording on the page's clock.
//
// In the page: window.pelSoundTap = { contexts: [ { rate, madeAt, events,
// blocks: [{ frame, left, right }], clock: [{ contextTime, performanceTime
// (the output timestamp, or null), currentTime, arrivedAt (performance.now()
// as the block arrived), latency (s), frameEnd }], tapReadyFrame } ] }.
//
// Node side:
//   kSoundTapScript                      the page's script (a function)
//   await soundRecording(page, { index }) -> the context that reached its
//       destination (or the index-th): { rate, frames (Int16Array, stereo
//       interleaved, from context frame 0; frames not recorded are 0),
//       recordedFrames, firstFrame, lastFrame, events, clock, timeOrigin,
//       contextCount } or null when no context was made.
//   contextTimeAt(recording, epochMs)   the context's time (s) at a wall
//       clock time (ms since 1970), from the output timestamps where they
//       hold (outputTimestampsHold), else from currentTime as blocks came.
//   wavBytes(rate, channels, int16)     a 16-bit PCM WAV file as a Buffer.

// Runs in the page, before its scripts. `outputTimestamps`: whether to ask
// the context for them (getOutputTimestamp, outputLatency) as blocks come;
// the harness asks chromium alone (see contextTimeAt): Firefox ESR answers
// both by asking its audio server for the stream's latency, synchronously
// on the page's main thread while holding its media graph's lock, and that
// can deadlock with the audio callback (seen: the page's main thread waiting
// in that call for good, the graph's thread on the lock, the callback on the
// graph; every later WebDriver call to the page hung); WebKitGTK's are wrong.
export function kSoundTapScript({ outputTimestamps = true } = {}) {
  const Native = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Native || globalThis.pelSoundTap) return;
  const tap = { contexts: [], inputEvent: null };
  globalThis.pelSoundTap = tap;

  // The viewer's input: the type of the trusted input event whose task is
  // running (its handlers, and the microtasks they queue), null otherwise.
  // Listeners first in the window's capture phase: nothing the page does can
  // keep them from seeing the event.
  for (const type of ['keydown', 'keyup', 'click', 'pointerdown', 'pointerup', 'mousedown', 'mouseup',
                      'touchstart', 'touchend']) {
    window.addEventListener(type, (event) => {
      if (!event.isTrusted) return;
      tap.inputEvent = type;
      setTimeout(() => { if (tap.inputEvent === type) tap.inputEvent = null; }, 0);
    }, true);
  }

  const kBlock = 2048;
  const processor = `
    class PelSoundTap extends AudioWorkletProcessor {
      constructor() {
        super();
        this.left = new Float32Array(${kBlock});
        this.right = new Float32Array(${kBlock});
        this.filled = 0;
        this.first = -1;
      }
      flush() {
        this.port.postMessage({ frame: this.first, left: this.left, right: this.right },
                              [this.left.buffer, this.right.buffer]);
        this.left = new Float32Array(${kBlock});
        this.right = new Float32Array(${kBlock});
        this.filled = 0;
        this.first = -1;
      }
      process(inputs) {
        const input = inputs[0] || [];
        const n = input.length > 0 ? input[0].length : 128;
        // A block starts where the context's clock is; a jump in it (a
        // context that stopped and went on) starts a new block.
        if (this.first >= 0 && this.first + this.filled !== currentFrame) this.flush();
        if (this.first < 0) this.first = currentFrame;
        const l = input[0];
        const r = input[1] || input[0];
        for (let i = 0; i < n; ++i) {
          this.left[this.filled] = l ? l[i] : 0;
          this.right[this.filled] = r ? r[i] : 0;
          if (++this.filled === ${kBlock}) {
            this.flush();
            this.first = currentFrame + i + 1;
          }
        }
        return true;
      }
    }
    registerProcessor('pel-sound-tap', PelSoundTap);`;
  const moduleUrl = URL.createObjectURL(new Blob([processor], { type: 'text/javascript' }));

  const connect = AudioNode.prototype.connect;
  const disconnect = AudioNode.prototype.disconnect;
  const records = new WeakMap();  // context -> its record

  const now = () => performance.now();
  const note = (record, what, extra = {}) => {
    record.events.push({ what, at: now(), state: record.context.state, contextTime: record.context.currentTime,
                         inInput: tap.inputEvent, ...extra });
  };

  function track(context) {
    const record = {
      context, rate: context.sampleRate, madeAt: now(), events: [], blocks: [], clock: [], tapReadyFrame: -1,
      sources: new Set(), recorder: null,
    };
    Object.defineProperty(record, 'context', { enumerable: false, value: context });
    Object.defineProperty(record, 'sources', { enumerable: false, value: record.sources });
    tap.contexts.push(record);
    records.set(context, record);
    note(record, 'made');
    context.addEventListener('statechange', () => note(record, 'statechange'));
    if (!context.audioWorklet || typeof AudioWorkletNode === 'undefined') {
      note(record, 'no-tap');
      return;
    }
    context.audioWorklet.addModule(moduleUrl).then(() => {
      if (context.state === 'closed') return;
      const recorder = new AudioWorkletNode(context, 'pel-sound-tap', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2,
        channelCountMode: 'explicit', channelInterpretation: 'speakers',
      });
      const mute = context.createGain();
      mute.gain.value = 0;
      connect.call(recorder, mute);
      connect.call(mute, context.destination);
      recorder.port.onmessage = (event) => {
        const { frame, left, right } = event.data;
        record.blocks.push({ frame, left, right });
        const stamp = outputTimestamps && context.getOutputTimestamp ? context.getOutputTimestamp() : {};
        record.clock.push({
          contextTime: stamp.contextTime ?? null,
          performanceTime: stamp.performanceTime ?? null,
          currentTime: context.currentTime,
          arrivedAt: now(),
          latency: (context.baseLatency || 0) + ((outputTimestamps && context.outputLatency) || 0),
          frameEnd: frame + left.length,
        });
      };
      record.recorder = Object.defineProperty({}, 'node', { enumerable: false, value: recorder });
      record.tapReadyFrame = Math.round(context.currentTime * context.sampleRate);
      for (const [source, output] of record.sources) connect.call(source, recorder, output, 0);
      note(record, 'tap-ready');
    }, (error) => note(record, 'tap-failed', { error: String(error) }));
  }

  const recordOf = (node) => node && node.context && records.get(node.context);

  AudioNode.prototype.connect = function (destination, output = 0, input = 0) {
    const result = connect.call(this, destination, output, input);
    const record = recordOf(this);
    if (record && destination === this.context.destination) {
      record.sources.add([this, output]);
      note(record, 'connect', { node: this.constructor.name });
      if (record.recorder) connect.call(this, record.recorder.node, output, 0);
    }
    return result;
  };

  AudioNode.prototype.disconnect = function (...args) {
    const record = recordOf(this);
    const result = disconnect.apply(this, args);
    if (!record) return result;
    const all = args.length === 0 || typeof args[0] === 'number';
    if (all || args[0] === this.context.destination) {
      for (const entry of [...record.sources]) {
        if (entry[0] !== this) continue;
        record.sources.delete(entry);
        if (!all && record.recorder) {
          try { disconnect.call(this, record.recorder.node); } catch { /* not connected yet */ }
        }
      }
      note(record, 'disconnect', { node: this.constructor.name });
    }
    return result;
  };

  for (const name of ['resume', 'suspend', 'close']) {
    const original = Native.prototype[name];
    if (!original) continue;
    Native.prototype[name] = function (...args) {
      const record = records.get(this);
      if (record) note(record, name);
      return original.apply(this, args);
    };
  }

  // The constructors the page sees: the browser's, each new context tracked.
  const Tracked = function (...args) {
    const context = new Native(...args);
    track(context);
    return context;
  };
  Tracked.prototype = Native.prototype;
  Object.defineProperty(Tracked, 'name', { value: Native.name });
  if (globalThis.AudioContext) globalThis.AudioContext = Tracked;
  if (globalThis.webkitAudioContext) globalThis.webkitAudioContext = Tracked;
}

// Reads the recording out of the page.
export async function soundRecording(page, { index } = {}) {
  const raw = await page.evaluate((wanted) => {
    const tap = globalThis.pelSoundTap;
    if (!tap || tap.contexts.length === 0) return null;
    let at = wanted;
    if (at === undefined || at === null) {
      at = tap.contexts.findIndex((c) => c.events.some((e) => e.what === 'connect'));
      if (at < 0) at = tap.contexts.length - 1;
    }
    const record = tap.contexts[at];
    if (!record) return null;
    // 16-bit stereo from frame 0 of the context to its last recorded one.
    let last = 0;
    let recorded = 0;
    let first = -1;
    for (const b of record.blocks) {
      last = Math.max(last, b.frame + b.left.length);
      recorded += b.left.length;
      if (first < 0 || b.frame < first) first = b.frame;
    }
    const pcm = new Int16Array(last * 2);
    const clip = (x) => Math.max(-32768, Math.min(32767, Math.round(x * 32767)));
    for (const b of record.blocks) {
      for (let i = 0; i < b.left.length; ++i) {
        pcm[(b.frame + i) * 2] = clip(b.left[i]);
        pcm[(b.frame + i) * 2 + 1] = clip(b.right[i]);
      }
    }
    const bytes = new Uint8Array(pcm.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return {
      index: at, rate: record.rate, pcm: btoa(text), recordedFrames: recorded, firstFrame: first, lastFrame: last,
      events: record.events, clock: record.clock, tapReadyFrame: record.tapReadyFrame, madeAt: record.madeAt,
      timeOrigin: performance.timeOrigin, contextCount: tap.contexts.length,
    };
  }, index);
  if (raw === null) return null;
  const buffer = Buffer.from(raw.pcm, 'base64');
  const frames = new Int16Array(buffer.buffer, buffer.byteOffset, buffer.length / 2);
  delete raw.pcm;
  return { ...raw, frames };
}

// Whether a context's output timestamps (getOutputTimestamp) were taken and
// can be trusted:
// each says which context time was being heard at which page time, so none
// lies in the future of the moment it was taken, and the two clocks run at
// one pace. WebKitGTK 2.50's do not: their performanceTime is the moment of
// asking plus the context's time (it runs at twice the pace, ahead by
// seconds), which put the show's end at half its length on the context's
// clock.
export function outputTimestampsHold(recording) {
  const stamps = recording.clock.filter((c) => Number.isFinite(c.performanceTime) && c.performanceTime > 0 &&
                                               Number.isFinite(c.contextTime));
  if (stamps.length < 2) return false;
  if (stamps.some((c) => c.arrivedAt !== undefined && c.performanceTime > c.arrivedAt + 5)) return false;
  const first = stamps[0];
  const last = stamps.at(-1);
  const span = last.performanceTime - first.performanceTime;
  if (span < 500) return true;
  const pace = ((last.contextTime - first.contextTime) * 1000) / span;
  return Math.abs(pace - 1) < 0.02;
}

// The context's time (seconds) at a wall-clock time (ms since 1970): from the
// output timestamps the page noted where they hold, else from the context's
// currentTime as each block arrived (less the latency the context reports:
// what it renders is heard that much later), the nearest one, moved on at
// real time.
export function contextTimeAt(recording, epochMs) {
  const performanceMs = epochMs - recording.timeOrigin;
  const output = outputTimestampsHold(recording);
  let best = null;
  for (const c of recording.clock) {
    const point = output
      ? { at: c.performanceTime, time: c.contextTime }
      : { at: c.arrivedAt, time: c.currentTime - (c.latency || 0) };
    if (!Number.isFinite(point.at) || point.at <= 0 || !Number.isFinite(point.time)) continue;
    if (best === null || Math.abs(point.at - performanceMs) < Math.abs(best.at - performanceMs)) best = point;
  }
  if (best === null) return null;
  return best.time + (performanceMs - best.at) / 1000;
}

export function wavBytes(rate, channels, samples) {
  const data = Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'latin1');
  header.write('fmt ', 12, 'latin1');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'latin1');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}
