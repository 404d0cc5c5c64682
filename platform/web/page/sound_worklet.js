// sound_worklet.js - the program's sound on the browser's audio thread: an
// AudioWorklet processor that plays stereo frames the page's main thread has
// mixed ahead of time (audio_output.cpp mixes them from the program's
// channels), and the ring of frames between the two.
//
// The mix is made on the main thread, between the program's turns, so what
// keeps the sound going through a long frame or a busy page is how far ahead
// it was mixed: the processor only plays what it holds, and says how much it
// has played. Two ways of getting the frames here:
// - a shared ring (a SharedArrayBuffer, where the page is cross-origin
//   isolated and may have one): the main thread writes frames into it, the
//   processor reads them, each moving its own index (Atomics);
// - chunks posted to the processor's port, their buffers transferred (every
//   page has that, a static server's too): the processor queues them.
// Either way, the processor reports to the main thread every kReportFrames
// frames of its output ({played, underruns, missingFrames, queued,
// sounding}): the main thread mixes more then. A render quantum that finds
// fewer frames than it needs, once the mix has sounded, plays silence for the
// rest and counts one underrun (the frames it lacked: missingFrames).
//
// The same file is loaded in the page as a plain script (index.html), where it
// gives the main thread the ring (globalThis.pelSoundRing), and as the
// worklet's module (sound.js: audioWorklet.addModule), where it registers the
// processor "pel-sound-output". Plain JavaScript, no imports: it runs as a
// script, a module or under node's vm for its tests.
'use strict';

(function (scope) {
  // Header of a shared ring: Int32 slots.
  const WRITE = 0;  // frames written so far (wraps at 2^32; only differences count)
  const READ = 1;  // frames read so far
  const HEADER_BYTES = 16;

  // The ring's size for at least `frames` frames: a power of two, so that a
  // frame's place (its index modulo the size) goes on smoothly where the
  // 32-bit indices wrap.
  const sizeFor = (frames) => 2 ** Math.ceil(Math.log2(Math.max(1, frames)));

  // A ring of interleaved stereo frames in `buffer` (a SharedArrayBuffer, or
  // an ArrayBuffer for one side alone), laid out as PelSoundRing.bytes(frames)
  // says: room for at least that many. One writer and one reader.
  class PelSoundRing {
    static bytes(frames) { return HEADER_BYTES + sizeFor(frames) * 2 * 4; }

    constructor(buffer) {
      this.buffer = buffer;
      this.header = new Int32Array(buffer, 0, HEADER_BYTES / 4);
      this.samples = new Float32Array(buffer, HEADER_BYTES);
      this.capacity = this.samples.length / 2;
    }

    // Frames written and not yet read.
    available() {
      return (Atomics.load(this.header, WRITE) - Atomics.load(this.header, READ)) | 0;
    }

    space() { return this.capacity - this.available(); }

    // Writes up to `frames` interleaved frames of `source` (from its start);
    // returns how many fitted.
    write(source, frames) {
      const n = Math.min(frames, this.space());
      const write = Atomics.load(this.header, WRITE);
      const at = write & (this.capacity - 1);
      const first = Math.min(n, this.capacity - at);
      this.samples.set(source.subarray(0, first * 2), at * 2);
      if (n > first) this.samples.set(source.subarray(first * 2, n * 2), 0);
      Atomics.store(this.header, WRITE, (write + n) | 0);
      return n;
    }

    // Reads up to `frames` frames into `left` and `right` from `offset`;
    // returns how many there were.
    read(left, right, offset, frames) {
      const n = Math.min(frames, this.available());
      const read = Atomics.load(this.header, READ);
      let at = read & (this.capacity - 1);
      for (let i = 0; i < n; ++i) {
        left[offset + i] = this.samples[at * 2];
        right[offset + i] = this.samples[at * 2 + 1];
        if (++at === this.capacity) at = 0;
      }
      Atomics.store(this.header, READ, (read + n) | 0);
      return n;
    }
  }

  if (typeof scope.registerProcessor !== 'function') {
    scope.pelSoundRing = PelSoundRing;
    return;
  }

  const kReportFrames = 1024;

  // processorOptions: {ring: a SharedArrayBuffer laid out as above} for the
  // shared ring; none for posted chunks. Port messages from the main thread:
  // {chunk: Float32Array of interleaved frames} (transferred), with
  // sounding: true on the first chunk in which the mix sounds (from then on
  // running short is an underrun; before, it is the silence before the
  // program's first sound); {sounding: true} alone with the shared ring;
  // {end: true} (the program's output has closed: the processor ends).
  class PelSoundOutput extends scope.AudioWorkletProcessor {
    constructor(options) {
      super();
      const given = (options && options.processorOptions) || {};
      this.ring = given.ring ? new PelSoundRing(given.ring) : null;
      this.chunks = [];  // posted chunks, the first one read from chunkAt
      this.chunkAt = 0;
      this.queued = 0;  // frames in this.chunks not yet played
      this.played = 0;
      this.underruns = 0;
      this.missingFrames = 0;
      this.sounding = false;
      this.ended = false;
      this.unreported = 0;
      this.port.onmessage = (event) => {
        const message = event.data || {};
        if (message.chunk) {
          this.chunks.push(message.chunk);
          this.queued += message.chunk.length / 2;
        }
        if (message.sounding) this.sounding = true;
        if (message.end) this.ended = true;
      };
    }

    held() { return this.ring ? this.ring.available() : this.queued; }

    // Up to `frames` frames from the posted chunks into left/right at offset.
    readChunks(left, right, offset, frames) {
      let done = 0;
      while (done < frames && this.chunks.length > 0) {
        const chunk = this.chunks[0];
        const n = Math.min(frames - done, chunk.length / 2 - this.chunkAt);
        for (let i = 0; i < n; ++i) {
          left[offset + done + i] = chunk[(this.chunkAt + i) * 2];
          right[offset + done + i] = chunk[(this.chunkAt + i) * 2 + 1];
        }
        done += n;
        this.chunkAt += n;
        if (this.chunkAt * 2 >= chunk.length) {
          this.chunks.shift();
          this.chunkAt = 0;
        }
      }
      this.queued -= done;
      return done;
    }

    process(inputs, outputs) {
      if (this.ended) return false;
      const output = outputs[0];
      const left = output[0];
      const right = output[1] || output[0];
      const n = left.length;
      const got = this.ring ? this.ring.read(left, right, 0, n) : this.readChunks(left, right, 0, n);
      if (got < n) {
        left.fill(0, got);
        right.fill(0, got);
        if (this.sounding) {
          this.underruns += 1;
          this.missingFrames += n - got;
        }
      }
      this.played += got;
      this.unreported += n;
      if (this.unreported >= kReportFrames) {
        this.unreported = 0;
        this.port.postMessage({played: this.played, underruns: this.underruns, missingFrames: this.missingFrames,
                               queued: this.held(), sounding: this.sounding});
      }
      return true;
    }
  }

  scope.registerProcessor('pel-sound-output', PelSoundOutput);
})(globalThis);
