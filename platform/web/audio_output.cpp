// audio_output.cpp - the sound device of the browser backend: Web Audio.
//
// One output: an AudioContext at 44100 Hz playing the shared mix of the
// handles (common/audio_handles.cpp). The frames play
// on the browser's audio thread, in our AudioWorklet processor
// (page/sound_worklet.js), but the mix is made here, on the page's main
// thread, between the program's turns: it is kept kAheadFrames (0.74 s)
// ahead of what the processor has played, so a long frame or a busy page
// shorter than that is not heard. The processor takes the frames from a ring
// in shared memory where the page may have it (cross-origin isolated), and
// otherwise as chunks of kChunkFrames posted to it, their buffers
// transferred; it says how far it has played every 1024 frames, and the mix
// is topped up then. Where the browser has no AudioWorklet (or its module
// does not load), a script processor on the main thread pulls blocks of
// kScriptFrames instead.
//
// What is mixed ahead is heard that much later: a sound the program starts
// while the output runs waits behind the mix already made. The program
// starts its soundtrack in the same turn as its output (AudioStart, then the
// music loaded and played, with no wait for the page between them), and the
// node is made and connected after that turn, once the module has loaded, so
// the first mix already holds the soundtrack's start.
// A page without Web Audio has no device: AudioInit fails there.
//
// The browser lets a context play only from the viewer's press on the page:
// the page's sound.js makes it in the PLAY press's own handler (and starts
// loading the processor's module into it) and hands it over here, AudioStart
// resumes it, and the next press does if the browser still held it back. The
// sound ends with the program: the page closes the context when the program
// exits (or the page is left), and this output stops mixing then.
//
// For tests, on a page with their hooks (Module.pelTestHooks, loader.js),
// Module.pelAudioStats: {output: "loading" | "worklet" |
// "script-processor", shared, aheadFrames, chunkFrames, sounded, mixedFrames,
// played, underruns, missingFrames, lowestQueued, longestWaitMs}: the
// processor's counts (frames played; render quanta that ran short after the
// sound began and the frames they lacked), the fewest frames it held at a
// report after that, and the longest the page's main thread took to hear
// from it then (how long the mixing waited: the page's longest stall).
// Depends on emscripten (EM_JS) and platform/common's decoders and mixer.
#include <emscripten.h>

#include <vector>

#include "platform/common/audio_mixer.h"
#include "platform/common/window_driver.h"
#include "platform/web/web_internal.h"

namespace plat {

namespace {

constexpr int kChunkFrames = 2048;    // 46 ms: one post, one step of the mix
constexpr int kAheadFrames = 32768;   // 0.74 s mixed ahead once sound has come
constexpr int kScriptFrames = 4096;   // 93 ms: the script processor's block

std::vector<float>& Block() {
  static auto* block = new std::vector<float>(kScriptFrames * audio::kOutputChannels);
  return *block;
}

// 1 when the page has an AudioContext at `rate` for the output (suspended
// until AudioStart, or until the viewer's next press if the browser holds it
// back). The page's own (page/sound.js) is made in the PLAY press; a page
// without it gets one made here. The output's node comes once the
// processor's module has loaded (it was asked for at the press, so it
// normally has by now); AudioStart connects it then if it came later.
EM_JS(int, pel_audio_open, (int rate, int chunk, int ahead, int scriptFrames), {
  const sound = globalThis.pelSound;
  let context = null;
  if (sound) {
    context = sound.context(rate);
  } else {
    const Context = window.AudioContext || window.webkitAudioContext;
    try {
      if (Context) context = new Context({sampleRate: rate, latencyHint: 'playback'});
    } catch (e) {
      context = null;
    }
  }
  if (!context) return 0;
  const stats = {output: 'loading', shared: false, aheadFrames: ahead, chunkFrames: chunk, sounded: false,
                 mixedFrames: 0, played: 0, underruns: 0, missingFrames: 0, lowestQueued: null,
                 longestWaitMs: 0};
  if (Module['pelTestHooks']) Module['pelAudioStats'] = stats;
  const audio = {context: context, node: null, started: false, stopped: false, halt: null, fill: null};

  // `n` frames of the mix, interleaved: a view of the heap (valid until the
  // next call into the program), or null once the output has closed.
  const mix = (n) => {
    const at = Module['_pel_audio_mix'](n) >> 2;
    return at === 0 ? null : HEAPF32.subarray(at, at + 2 * n);  // the heap may have grown: read it after
  };

  // The first mix ahead is made before the node is connected, so that it
  // has reached the processor when the processor starts to play.
  const connect = () => {
    if (audio.stopped || !audio.started || !audio.node) return;
    if (audio.fill) audio.fill();
    audio.node.connect(context.destination);
  };

  // The fallback: the browser asks the main thread for each block.
  const useScriptProcessor = () => {
    const node = context.createScriptProcessor(scriptFrames, 0, 2);
    node.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      const n = left.length;
      const frames = mix(n);
      if (!frames) {
        left.fill(0);
        right.fill(0);
        return;
      }
      for (let i = 0; i < n; i++) {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
      }
    };
    audio.node = node;
    audio.halt = () => { node.onaudioprocess = null; };
    stats.output = 'script-processor';
    connect();
  };

  const useWorklet = () => {
    const Ring = globalThis.pelSoundRing;
    const shared = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' && Ring;
    const ring = shared ? new Ring(new SharedArrayBuffer(Ring.bytes(ahead + chunk))) : null;
    const node = new AudioWorkletNode(context, 'pel-sound-output', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: ring ? {ring: ring.buffer} : {},
    });
    let sent = 0;
    let played = 0;
    let halted = false;
    const queued = () => (ring ? ring.available() : sent - played);
    // Mixes whole chunks until the processor holds `ahead` frames.
    const fill = () => {
      while (!halted && queued() < ahead) {
        const frames = mix(chunk);
        if (!frames) return;
        const sounding = !stats.sounded && frames.some((x) => x !== 0);
        if (sounding) stats.sounded = true;
        if (ring) {
          ring.write(frames, chunk);
          if (sounding) node.port.postMessage({sounding: true});
        } else {
          const copy = frames.slice();
          node.port.postMessage({chunk: copy, sounding: sounding}, [copy.buffer]);
        }
        sent += chunk;
        stats.mixedFrames += chunk;
      }
    };
    let lastReport = 0;
    node.port.onmessage = (event) => {
      const report = event.data;
      const now = performance.now();
      if (report.sounding) {
        if (stats.lowestQueued === null || report.queued < stats.lowestQueued) stats.lowestQueued = report.queued;
        if (lastReport > 0) stats.longestWaitMs = Math.max(stats.longestWaitMs, now - lastReport);
        lastReport = now;
      }
      played = report.played;
      stats.played = report.played;
      stats.underruns = report.underruns;
      stats.missingFrames = report.missingFrames;
      fill();
    };
    audio.node = node;
    audio.fill = fill;
    audio.halt = () => {
      halted = true;
      node.port.onmessage = null;
      node.port.postMessage({end: true});
    };
    stats.output = 'worklet';
    stats.shared = !!ring;
    connect();
  };

  if (context.audioWorklet && typeof AudioWorkletNode === 'function') {
    const ready = sound && sound.worklet ? sound.worklet(context) : context.audioWorklet.addModule('sound_worklet.js');
    ready.then(() => {
      if (audio.stopped) return;
      try {
        useWorklet();
      } catch (e) {
        useScriptProcessor();
      }
    }, () => {
      if (!audio.stopped) useScriptProcessor();
    });
  } else {
    useScriptProcessor();
  }

  // Stops the mixing (the program is ending or has ended).
  audio.stop = () => {
    audio.stopped = true;
    if (audio.halt) audio.halt();
    if (audio.node) {
      try {
        audio.node.disconnect();
      } catch (e) {
      }
    }
  };
  audio.start = () => {
    audio.started = true;
    connect();
    if (context.state === 'suspended') context.resume().catch(() => {});
  };
  if (sound) sound.onClose(audio.stop);
  Module['pelAudio'] = audio;
  return 1;
});

EM_JS(void, pel_audio_start, (), {
  const audio = Module['pelAudio'];
  if (audio) audio.start();
});

EM_JS(void, pel_audio_close, (), {
  const audio = Module['pelAudio'];
  if (!audio) return;
  Module['pelAudio'] = null;
  audio.stop();
  if (globalThis.pelSound) {
    globalThis.pelSound.close();
  } else {
    audio.context.close().catch(() => {});
  }
});

}  // namespace

// The next `frames` interleaved stereo frames of the mix (for the worklet's
// chunks or the script processor's block): their address, 0 when the output
// is closed.
extern "C" EMSCRIPTEN_KEEPALIVE float* pel_audio_mix(int frames) {
  if (frames <= 0) return nullptr;
  std::vector<float>& block = Block();
  const std::size_t wanted = static_cast<std::size_t>(frames) * audio::kOutputChannels;
  if (block.size() < wanted) block.resize(wanted);
  return audio::MixOutput(block.data(), static_cast<std::size_t>(frames)) ? block.data() : nullptr;
}

// The page has one output, the browser's own: only the default device. The
// decoders all produce 44100 Hz, and the context runs at that rate (the
// browser converts to the device's).
bool driver::OpenSound(int device) {
  if (device != -1 && device != 1) return false;
  return pel_audio_open(audio::kOutputRate, kChunkFrames, kAheadFrames, kScriptFrames) != 0;
}

void driver::StartSound() { pel_audio_start(); }
void driver::CloseSound() { pel_audio_close(); }

}  // namespace plat
