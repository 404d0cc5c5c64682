// audio_mixer.h - the channels of a real audio output, and their mix.
//
// Every handle the audio operations give out is a channel here: a decoder
// from audio_decoders, whether it plays, and how many frames of it have been
// mixed. The backends' outputs (SDL's audio callback, the Windows waveOut
// thread) differ only in how they get the sums to the device; the mixer's own
// lock makes it safe to call from the program's thread and the device's at once.
// Plain C++; no device or system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/common/audio_decoders.h"
#include "platform/platform.h"

namespace plat::audio {

class ChannelMixer {
 public:
  // A new channel for `decoder`, stopped; 0 for no decoder.
  AudioHandle Add(std::unique_ptr<Decoder> decoder);
  // Starts a channel (again from its first frame with `flush`); `loop` turns
  // looping on for good. False for an unknown handle.
  bool Play(AudioHandle handle, bool flush, bool loop);
  // Frames mixed of the channel since it was last started from the start.
  std::uint64_t Position(AudioHandle handle);
  // Whether the channel is playing (a sound that has ended is not).
  bool IsActive(AudioHandle handle);
  // Drops every channel (handles given out later are new ones).
  void Clear();

  // Sums `frames` stereo frames of every playing channel into `out`, clipped
  // to [-1, 1]; a channel whose sound ends stops.
  void Mix(float* out, std::size_t frames);

 private:
  struct Channel {
    std::unique_ptr<Decoder> decoder;
    bool playing = false;
    std::uint64_t position = 0;  // frames mixed so far
  };

  std::mutex lock_;
  std::map<AudioHandle, Channel> channels_;
  AudioHandle nextHandle_ = 1;
  std::vector<float> scratch_ = std::vector<float>(1024 * kOutputChannels);
};

}  // namespace plat::audio
