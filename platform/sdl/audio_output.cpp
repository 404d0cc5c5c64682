// audio_output.cpp - the audio operations over SDL2 audio output.
//
// One output device, opened at 44100 Hz stereo float; every handle is a
// channel of common/audio_mixer (a decoder from common/audio_decoders), mixed
// by SDL's audio thread. Whether a device exists is only known once it is
// opened: without a sound card SDL's ALSA driver starts but opening fails, so
// AudioInit opens the device itself.
#include <SDL.h>

#include "platform/common/audio_mixer.h"
#include "platform/platform.h"

namespace plat {

namespace {

struct Output {
  SDL_AudioDeviceID device = 0;
  bool subsystemStarted = false;
  audio::ChannelMixer channels;
};

Output& O() {
  static Output* output = new Output;
  return *output;
}

// SDL's audio thread: sums every playing channel into the buffer.
void Mix(void*, Uint8* stream, int bytes) {
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * audio::kOutputChannels);
  O().channels.Mix(reinterpret_cast<float*>(stream), frames);
}

// Ends SDL's audio if this file started it, so the next AudioInit reads
// SDL_AUDIODRIVER and looks for devices afresh.
void StopSubsystem() {
  Output& o = O();
  if (o.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  o.subsystemStarted = false;
}

}  // namespace

std::uint32_t AudioGetVersion() {
  return AUDIO_VERSION;
}

bool AudioInit(int device, std::uint32_t frequency, std::uint32_t flags, WindowHandle window) {
  Output& o = O();
  if (o.device != 0) return false;  // already initialised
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
  // The decoders all produce 44100 Hz; a device running at another rate (or
  // another requested `frequency`) is served by SDL's own conversion.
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

bool AudioStart() {
  Output& o = O();
  if (o.device == 0) return false;
  SDL_PauseAudioDevice(o.device, 0);
  return true;
}

AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags) {
  if (O().device == 0 || file == nullptr) return 0;
  auto decoder = audio::OpenStreamDecoder(audio::AudioSource::Of(inMemory, file, offset, length));
  if (decoder != nullptr && (flags & AUDIO_SAMPLE_LOOP) != 0) decoder->SetLooping(true);
  return O().channels.Add(std::move(decoder));
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  if (O().device == 0 || file == nullptr) return 0;
  return O().channels.Add(audio::OpenMusicDecoder(audio::AudioSource::Of(inMemory, file, offset, length),
                                                  (flags & AUDIO_MUSIC_LOOP) != 0, (flags & AUDIO_MUSIC_RAMP) != 0));
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  if (O().device == 0) return false;
  // Looping once asked for (here or when the music was loaded) stays on.
  return O().channels.Play(handle, flush, (flags & AUDIO_SAMPLE_LOOP) != 0);
}

void AudioFree() {
  Output& o = O();
  if (o.device != 0) SDL_CloseAudioDevice(o.device);  // the mixing thread ends here
  o.device = 0;
  o.channels.Clear();
  StopSubsystem();
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) {
  return O().device == 0 ? 0 : O().channels.Position(handle);
}

bool AudioChannelIsActive(AudioHandle handle) {
  return O().device != 0 && O().channels.IsActive(handle);
}

}  // namespace plat
