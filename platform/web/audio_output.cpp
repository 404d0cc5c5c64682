// audio_output.cpp - the sound device of the browser backend: Web Audio.
//
// One output: an AudioContext at 44100 Hz whose script processor pulls stereo
// float frames of the shared mix (common/audio_handles.cpp) from the page's
// side of the program, when the browser asks for the next block. The processor runs on the page's main
// thread, between the program's turns: the block is large enough (4096
// frames, 93 ms) to outlast a frame's work. A page without Web Audio has no
// device: AudioInit fails there. The browser lets a context play only from
// the viewer's press on the page: the page's sound.js makes it in the PLAY
// press's own handler and hands it over here, AudioStart resumes it, and the
// next press does if the browser still held it back. The sound ends with the
// program: the page closes the context when the program exits (or the page
// is left), and this output stops pulling from the mixer then.
// Depends on emscripten (EM_JS) and platform/common's decoders and mixer.
#include <emscripten.h>

#include <vector>

#include "platform/common/audio_mixer.h"
#include "platform/common/window_driver.h"
#include "platform/web/web_internal.h"

namespace plat {

namespace {

constexpr int kBlockFrames = 4096;

std::vector<float>& Block() {
  static auto* block = new std::vector<float>(kBlockFrames * audio::kOutputChannels);
  return *block;
}

// 1 when the page has an AudioContext at `rate` for the output (suspended
// until AudioStart, or until the viewer's next press if the browser holds it
// back). The page's own (page/sound.js) is made in the PLAY press; a page
// without it gets one made here.
EM_JS(int, pel_audio_open, (int rate, int frames), {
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
  const node = context.createScriptProcessor(frames, 0, 2);
  const pull = (event) => {
    const left = event.outputBuffer.getChannelData(0);
    const right = event.outputBuffer.getChannelData(1);
    const n = left.length;
    const at = Module['_pel_audio_mix'](n) >> 2;
    if (at === 0) {
      left.fill(0);
      right.fill(0);
      return;
    }
    const samples = HEAPF32;  // read after the mix: the heap may have grown
    for (let i = 0; i < n; i++) {
      left[i] = samples[at + 2 * i];
      right[i] = samples[at + 2 * i + 1];
    }
  };
  node.onaudioprocess = pull;
  // Stops the pulling from the mixer (the program is ending or has ended).
  const stop = () => {
    node.onaudioprocess = null;
    try {
      node.disconnect();
    } catch (e) {
    }
  };
  const resume = () => {
    if (context.state === 'suspended') context.resume().catch(() => {});
  };
  if (sound) sound.onClose(stop);
  Module['pelAudio'] = {context: context, node: node, stop: stop, resume: resume};
  return 1;
});

EM_JS(void, pel_audio_start, (), {
  const audio = Module['pelAudio'];
  if (!audio) return;
  audio.node.connect(audio.context.destination);
  audio.resume();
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

// The script processor's block: the address of `frames` interleaved stereo
// frames of the mix, 0 when there is nothing to play.
extern "C" EMSCRIPTEN_KEEPALIVE float* pel_audio_mix(int frames) {
  if (frames <= 0) return nullptr;
  std::vector<float>& block = Block();
  const std::size_t wanted = static_cast<std::size_t>(frames) * audio::kOutputChannels;
  if (block.size() < wanted) block.resize(wanted);
  return audio::MixOutput(block.data(), static_cast<std::size_t>(frames)) ? block.data() : nullptr;
}

namespace {

// The page has one output, the browser's own: only the default device. The
// decoders all produce 44100 Hz, and the context runs at that rate (the
// browser converts to the device's).
bool OpenAudio(int device) {
  if (device != -1 && device != 1) return false;
  return pel_audio_open(audio::kOutputRate, kBlockFrames) != 0;
}

}  // namespace

namespace web {

extern const SoundDriver kPageSound{OpenAudio, [] { pel_audio_start(); }, [] { pel_audio_close(); }};

}  // namespace web
}  // namespace plat
