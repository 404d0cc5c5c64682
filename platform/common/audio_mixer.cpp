// audio_mixer.cpp - the channels of a real audio output, and their mix.
#include "platform/common/audio_mixer.h"

#include <algorithm>

namespace plat::audio {

AudioHandle ChannelMixer::Add(std::unique_ptr<Decoder> decoder) {
  if (decoder == nullptr) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  const AudioHandle handle = nextHandle_++;
  // Zero means "no channel" to callers, so a counter that wraps round skips it.
  if (nextHandle_ == 0) nextHandle_ = 1;
  channels_[handle].decoder = std::move(decoder);
  return handle;
}

bool ChannelMixer::Play(AudioHandle handle, bool flush, bool loop) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = channels_.find(handle);
  if (found == channels_.end()) return false;
  Channel& channel = found->second;
  if (loop) channel.decoder->SetLooping(true);
  // Without `flush` the decoder and the count both carry on from where they stood.
  if (flush) {
    channel.decoder->Rewind();
    channel.position = 0;
  }
  channel.playing = true;
  return true;
}

// The count runs on through loops: a two-second looping sound stands at 132300 after three
// seconds, not 44100.
std::uint64_t ChannelMixer::Position(AudioHandle handle) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = channels_.find(handle);
  return found == channels_.end() ? 0 : found->second.position;
}

bool ChannelMixer::IsActive(AudioHandle handle) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = channels_.find(handle);
  return found != channels_.end() && found->second.playing;
}

void ChannelMixer::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  // The counter is left alone, so a handle from before finds nothing instead of naming a newer
  // channel.
  channels_.clear();
}

void ChannelMixer::Mix(float* out, std::size_t frames) {
  std::fill(out, out + frames * kOutputChannels, 0.0f);
  std::lock_guard<std::mutex> hold(lock_);
  const std::size_t scratchFrames = scratch_.size() / kOutputChannels;
  for (auto& entry : channels_) {
    Channel& channel = entry.second;
    std::size_t done = 0;
    while (channel.playing && done < frames) {
      // A request larger than the scratch buffer goes in pieces: 2500 frames are read as 1024,
      // 1024 and 452.
      const std::size_t want = std::min(frames - done, scratchFrames);
      const std::size_t got = channel.decoder->Read(scratch_.data(), want);
      float* at = out + done * kOutputChannels;
      for (std::size_t i = 0; i < got * kOutputChannels; ++i) at[i] += scratch_[i];
      done += got;
      channel.position += got;
      // A sound ending exactly on a piece's boundary stays active until the next read returns 0.
      if (got < want) channel.playing = false;  // fewer only at the end of a sound that does not loop
    }
  }
  // Clipping waits for the full sum: 0.8 + 0.7 - 0.6 gives 0.9, where clipping after each channel
  // would give 0.4.
  for (std::size_t i = 0; i < frames * kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace plat::audio
