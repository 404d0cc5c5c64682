// headless_audio.cpp - a silent audio device on the virtual clock.
//
// The openers decode their file just as the real output does (so a file that
// only opens as music still fails the stream opener), and playing remembers
// when each sound started. Nothing is mixed while the program runs: the
// device's output is worked out afterwards by MixOutput, from the same
// decoders, summed and clipped as the real output does.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/common/audio_decoders.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace plat {

namespace {

struct Channel {
  std::unique_ptr<audio::Decoder> decoder;
  bool playing = false;
  bool looping = false;
  std::uint64_t startMicros = 0;
  // What MixNextOutput has taken from the decoder for the play that started
  // at streamStart: `streamed` frames, and whether the sound ran out.
  bool streaming = false;
  std::uint64_t streamStart = 0;
  std::uint64_t streamed = 0;
  bool streamEnded = false;
};

struct Device {
  bool initialised = false;
  std::map<AudioHandle, Channel> channels;
  AudioHandle nextHandle = 1;
  std::uint64_t streamedFrames = 0;  // output frames MixNextOutput has given so far
};

// Float sums of the channels to 16-bit samples, clipped as a real output would.
std::vector<std::int16_t> ToSamples(const std::vector<float>& sum) {
  std::vector<std::int16_t> out(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(sum[i], -1.0f, 1.0f) * 32767.0f));
  }
  return out;
}

Device& D() {
  static Device* device = new Device;
  return *device;
}

AudioHandle Add(std::unique_ptr<audio::Decoder> decoder, bool looping) {
  if (decoder == nullptr) return 0;
  Device& d = D();
  const AudioHandle handle = d.nextHandle++;
  if (d.nextHandle == 0) d.nextHandle = 1;
  d.channels[handle].decoder = std::move(decoder);
  d.channels[handle].looping = looping;
  return handle;
}

// Frames a channel has played by virtual time `now`: all of them once a sound
// that does not loop has run to its end.
std::uint64_t FramesPlayed(const Channel& channel, std::uint64_t now) {
  if (!channel.playing || now < channel.startMicros) return 0;
  const std::uint64_t frames = (now - channel.startMicros) * audio::kOutputRate / 1000000u;
  const double seconds = channel.decoder->DurationSeconds();
  if (!channel.looping && seconds >= 0) {
    return std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(std::llround(seconds * audio::kOutputRate)));
  }
  return frames;
}

}  // namespace

namespace headless {

std::vector<PlayedSound> PlayedSounds() {
  std::vector<PlayedSound> sounds;
  for (const auto& entry : D().channels) {
    const Channel& channel = entry.second;
    if (channel.playing) sounds.push_back(PlayedSound{channel.decoder->Describe(), channel.startMicros, channel.looping});
  }
  return sounds;
}

std::vector<std::int16_t> MixOutput(std::uint64_t frames) {
  const std::size_t values = static_cast<std::size_t>(frames) * audio::kOutputChannels;
  std::vector<float> sum(values, 0.0f);
  std::vector<float> scratch(4096 * audio::kOutputChannels);
  for (auto& entry : D().channels) {
    Channel& channel = entry.second;
    if (!channel.playing) continue;
    channel.decoder->Rewind();
    std::uint64_t at = channel.startMicros * audio::kOutputRate / 1000000u;
    while (at < frames) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(frames - at, 4096));
      const std::size_t got = channel.decoder->Read(scratch.data(), want);
      for (std::size_t i = 0; i < got * audio::kOutputChannels; ++i) {
        sum[static_cast<std::size_t>(at) * audio::kOutputChannels + i] += scratch[i];
      }
      at += got;
      if (got < want) break;  // a sound that does not loop has ended
    }
  }
  return ToSamples(sum);
}

std::vector<std::int16_t> MixNextOutput(std::uint64_t frames) {
  Device& d = D();
  const std::uint64_t begin = d.streamedFrames;
  const std::uint64_t end = begin + frames;
  std::vector<float> sum(static_cast<std::size_t>(frames) * audio::kOutputChannels, 0.0f);
  std::vector<float> scratch(4096 * audio::kOutputChannels);
  for (auto& entry : d.channels) {
    Channel& channel = entry.second;
    if (!channel.playing) continue;
    if (!channel.streaming || channel.streamStart != channel.startMicros) {  // first mixed, or played again
      channel.decoder->Rewind();
      channel.streaming = true;
      channel.streamStart = channel.startMicros;
      channel.streamed = 0;
      channel.streamEnded = false;
    }
    const std::uint64_t start = channel.startMicros * audio::kOutputRate / 1000000u;
    std::uint64_t at = std::max(begin, start + channel.streamed);
    // A sound played before the stretch began, and not mixed until now, goes
    // on from where it has got to.
    while (!channel.streamEnded && start + channel.streamed < at) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(at - start - channel.streamed, 4096));
      const std::size_t got = channel.decoder->Read(scratch.data(), want);
      channel.streamed += got;
      if (got < want) channel.streamEnded = true;
    }
    while (!channel.streamEnded && at < end) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, 4096));
      const std::size_t got = channel.decoder->Read(scratch.data(), want);
      for (std::size_t i = 0; i < got * audio::kOutputChannels; ++i) {
        sum[static_cast<std::size_t>(at - begin) * audio::kOutputChannels + i] += scratch[i];
      }
      at += got;
      channel.streamed += got;
      if (got < want) channel.streamEnded = true;  // a sound that does not loop has ended
    }
  }
  d.streamedFrames = end;
  return ToSamples(sum);
}

}  // namespace headless

std::uint32_t AudioGetVersion() { return AUDIO_VERSION; }

bool AudioInit(int device, std::uint32_t, std::uint32_t, WindowHandle) {
  Device& d = D();
  if (d.initialised || device < -1) return false;
  d.initialised = true;
  return true;
}

bool AudioStart() { return D().initialised; }

AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags) {
  if (!D().initialised || file == nullptr) return 0;
  auto decoder = audio::OpenStreamDecoder(audio::AudioSource::Of(inMemory, file, offset, length));
  const bool loop = (flags & AUDIO_SAMPLE_LOOP) != 0;
  if (decoder != nullptr && loop) decoder->SetLooping(true);
  return Add(std::move(decoder), loop);
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  if (!D().initialised || file == nullptr) return 0;
  const bool loop = (flags & AUDIO_MUSIC_LOOP) != 0;
  return Add(
      audio::OpenMusicDecoder(audio::AudioSource::Of(inMemory, file, offset, length), loop, (flags & AUDIO_MUSIC_RAMP) != 0),
      loop);
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  Device& d = D();
  if (!d.initialised) return false;
  auto found = d.channels.find(handle);
  if (found == d.channels.end()) return false;
  Channel& channel = found->second;
  // Looping once asked for (here or when the music was loaded) stays on.
  if ((flags & AUDIO_SAMPLE_LOOP) != 0) {
    channel.decoder->SetLooping(true);
    channel.looping = true;
  }
  // A sound already playing goes on where it is unless flushed back to the start.
  if (!channel.playing || flush) channel.startMicros = headless::internal::NowMicros();
  channel.playing = true;
  return true;
}

void AudioFree() {
  Device& d = D();
  d.initialised = false;
  d.channels.clear();
  d.streamedFrames = 0;
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) {
  Device& d = D();
  auto found = d.channels.find(handle);
  if (!d.initialised || found == d.channels.end()) return 0;
  return FramesPlayed(found->second, headless::internal::NowMicros());
}

bool AudioChannelIsActive(AudioHandle handle) {
  Device& d = D();
  auto found = d.channels.find(handle);
  if (!d.initialised || found == d.channels.end() || !found->second.playing) return false;
  const Channel& channel = found->second;
  const double seconds = channel.decoder->DurationSeconds();
  if (channel.looping || seconds < 0) return true;
  return FramesPlayed(channel, headless::internal::NowMicros()) <
         static_cast<std::uint64_t>(std::llround(seconds * audio::kOutputRate));
}

}  // namespace plat
