// audio_handles.cpp - the audio operations of the backends that play through
// one output device of their own (sdl/, web/): every handle is a channel of
// the shared mixer (common/audio_mixer, its decoders from
// common/audio_decoders), and the device is the driver's (window_driver.h),
// which pulls the mix with audio::MixOutput while it is open.
#include "platform/common/audio_mixer.h"
#include "platform/common/window_driver.h"

namespace plat {
namespace {

struct Output {
  bool open = false;
  audio::ChannelMixer channels;
};

Output& O() {
  static Output* output = new Output;
  return *output;
}

}  // namespace

namespace audio {

bool MixOutput(float* frames, std::size_t count) {
  Output& o = O();
  if (!o.open) return false;
  o.channels.Mix(frames, count);
  return true;
}

}  // namespace audio

std::uint32_t AudioGetVersion() { return AUDIO_VERSION; }

bool AudioInit(int device, std::uint32_t, std::uint32_t, WindowHandle) {
  Output& o = O();
  if (o.open) return false;  // already initialised
  // The decoders all produce 44100 Hz; a device running at another rate (or
  // another requested frequency) is served by the driver's own conversion.
  if (!driver::OpenSound(device)) return false;
  o.open = true;
  return true;
}

bool AudioStart() {
  if (!O().open) return false;
  driver::StartSound();
  return true;
}

AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags) {
  if (!O().open || file == nullptr) return 0;
  auto decoder = audio::OpenStreamDecoder(audio::AudioSource::Of(inMemory, file, offset, length));
  if (decoder != nullptr && (flags & AUDIO_SAMPLE_LOOP) != 0) decoder->SetLooping(true);
  return O().channels.Add(std::move(decoder));
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  if (!O().open || file == nullptr) return 0;
  return O().channels.Add(audio::OpenMusicDecoder(audio::AudioSource::Of(inMemory, file, offset, length),
                                                  (flags & AUDIO_MUSIC_LOOP) != 0, (flags & AUDIO_MUSIC_RAMP) != 0));
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  if (!O().open) return false;
  // Looping once asked for (here or when the music was loaded) stays on.
  return O().channels.Play(handle, flush, (flags & AUDIO_SAMPLE_LOOP) != 0);
}

void AudioFree() {
  Output& o = O();
  // The device stops pulling first (SDL's mixing thread ends there).
  if (o.open) driver::CloseSound();
  o.open = false;
  o.channels.Clear();
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) { return O().open ? O().channels.Position(handle) : 0; }

bool AudioChannelIsActive(AudioHandle handle) { return O().open && O().channels.IsActive(handle); }

}  // namespace plat
