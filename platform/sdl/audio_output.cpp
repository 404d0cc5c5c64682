// audio_output.cpp - the sound device of the real backend: SDL2 audio output.
//
// One output device, opened at 44100 Hz stereo float, whose audio thread
// pulls the shared mix (common/audio_handles.cpp). Whether a device exists is
// only known once it is opened: without a sound card SDL's ALSA driver starts
// but opening fails, so AudioInit opens the device itself.
#include <SDL.h>

#include "platform/common/audio_mixer.h"
#include "platform/common/window_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace plat {

namespace {

struct Output {
  SDL_AudioDeviceID device = 0;
  bool subsystemStarted = false;
};

Output& O() {
  static Output* output = new Output;
  return *output;
}

// SDL's audio thread: sums every playing channel into the buffer.
void Mix(void*, Uint8* stream, int bytes) {
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * audio::kOutputChannels);
  audio::MixOutput(reinterpret_cast<float*>(stream), frames);
}

// Ends SDL's audio if this file started it, so the next AudioInit reads
// SDL_AUDIODRIVER and looks for devices afresh.
void StopSubsystem() {
  Output& o = O();
  if (o.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  o.subsystemStarted = false;
}

}  // namespace

bool driver::OpenSound(int device) {
  Output& o = O();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    o.subsystemStarted = true;
  }
  const char* name = nullptr;  // -1: the default device
  if (device != -1) {
    name = device >= 1 && device <= SDL_GetNumAudioDevices(0) ? SDL_GetAudioDeviceName(device - 1, 0) : nullptr;
    if (name == nullptr) {
      StopSubsystem();
      return false;
    }
  }
  SDL_AudioSpec want{};
  want.freq = audio::kOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::kOutputChannels;
  want.samples = 1024;
  want.callback = Mix;
  SDL_AudioSpec have{};
  o.device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (o.device == 0) {
    StopSubsystem();
    return false;
  }
  return true;
}

void driver::StartSound() { SDL_PauseAudioDevice(O().device, 0); }

void driver::CloseSound() {
  Output& o = O();
  if (o.device != 0) SDL_CloseAudioDevice(o.device);  // the mixing thread ends here
  o.device = 0;
  StopSubsystem();
}

}  // namespace plat
