// audio_output.cpp - the audio operations over SDL2 audio output.
//
// One output device, opened at 44100 Hz stereo float; every handle is a decoder
// from common/audio_decoders, mixed by SDL's audio thread. Handles are opened
// and started from the program's thread under the device lock. Whether a device
// exists is only known once it is opened: without a sound card SDL's ALSA
// driver starts but opening fails, so AudioInit opens the device itself.
#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/common/audio_decoders.h"
#include "platform/platform.h"

namespace plat {

namespace {

struct Channel {
  std::unique_ptr<audio::Decoder> decoder;
  bool playing = false;
  std::uint64_t position = 0;  // frames mixed so far
};

struct Output {
  SDL_AudioDeviceID device = 0;
  bool subsystemStarted = false;
  std::map<AudioHandle, Channel> channels;
  AudioHandle nextHandle = 1;
  std::vector<float> scratch;
};

Output& O() {
  static Output* output = new Output;
  return *output;
}

// SDL's audio thread: sums every playing channel into the buffer.
void Mix(void*, Uint8* stream, int bytes) {
  Output& o = O();
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * audio::kOutputChannels);
  std::fill(out, out + frames * audio::kOutputChannels, 0.0f);
  for (auto& entry : o.channels) {
    Channel& channel = entry.second;
    std::size_t done = 0;
    while (channel.playing && done < frames) {
      const std::size_t want = std::min(frames - done, o.scratch.size() / audio::kOutputChannels);
      const std::size_t got = channel.decoder->Read(o.scratch.data(), want);
      for (std::size_t i = 0; i < got * audio::kOutputChannels; ++i) out[done * audio::kOutputChannels + i] += o.scratch[i];
      done += got;
      channel.position += got;
      if (got < want) channel.playing = false;
    }
  }
  for (std::size_t i = 0; i < frames * audio::kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

AudioHandle Add(std::unique_ptr<audio::Decoder> decoder) {
  if (decoder == nullptr) return 0;
  Output& o = O();
  SDL_LockAudioDevice(o.device);
  AudioHandle handle = o.nextHandle++;
  if (o.nextHandle == 0) o.nextHandle = 1;
  o.channels[handle].decoder = std::move(decoder);
  SDL_UnlockAudioDevice(o.device);
  return handle;
}

// Ends SDL's audio if this file started it, so the next AudioInit reads
// SDL_AUDIODRIVER and looks for devices afresh.
void StopSubsystem() {
  Output& o = O();
  if (o.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  o.subsystemStarted = false;
}

}  // namespace

std::uint32_t AudioGetVersion() { return AUDIO_VERSION; }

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
  o.scratch.assign(static_cast<std::size_t>(std::max<int>(have.samples, 256)) * audio::kOutputChannels, 0.0f);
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
  return Add(std::move(decoder));
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  if (O().device == 0 || file == nullptr) return 0;
  return Add(audio::OpenMusicDecoder(audio::AudioSource::Of(inMemory, file, offset, length),
                                     (flags & AUDIO_MUSIC_LOOP) != 0,
                                     (flags & AUDIO_MUSIC_RAMP) != 0));
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  Output& o = O();
  if (o.device == 0) return false;
  SDL_LockAudioDevice(o.device);
  auto found = o.channels.find(handle);
  bool ok = found != o.channels.end();
  if (ok) {
    Channel& channel = found->second;
    // Looping once asked for (here or when the music was loaded) stays on.
    if ((flags & AUDIO_SAMPLE_LOOP) != 0) channel.decoder->SetLooping(true);
    if (flush) {
      channel.decoder->Rewind();
      channel.position = 0;
    }
    channel.playing = true;
  }
  SDL_UnlockAudioDevice(o.device);
  return ok;
}

void AudioFree() {
  Output& o = O();
  if (o.device != 0) SDL_CloseAudioDevice(o.device);  // the mixing thread ends here
  o.device = 0;
  o.channels.clear();
  StopSubsystem();
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) {
  Output& o = O();
  if (o.device == 0) return 0;
  SDL_LockAudioDevice(o.device);
  auto found = o.channels.find(handle);
  std::uint64_t position = found == o.channels.end() ? 0 : found->second.position;
  SDL_UnlockAudioDevice(o.device);
  return position;
}

bool AudioChannelIsActive(AudioHandle handle) {
  Output& o = O();
  if (o.device == 0) return false;
  SDL_LockAudioDevice(o.device);
  auto found = o.channels.find(handle);
  bool active = found != o.channels.end() && found->second.playing;
  SDL_UnlockAudioDevice(o.device);
  return active;
}

}  // namespace plat
