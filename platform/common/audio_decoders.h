// audio_decoders.h - turns a sound file into interleaved stereo PCM at 44100 Hz.
//
// Two kinds of decoder: sampled streams (WAV, FLAC, Ogg/Vorbis, Opus, MP3 as far
// as the installed libsndfile reads them), resampled and mixed to stereo here,
// and tracker music (MOD, XM, S3M, IT and the other formats of libopenmpt),
// rendered by libopenmpt with its own looping and volume ramping.
// No audio device is involved: the SDL output and the capture tool both pull
// samples from these decoders. Not thread-safe per decoder: one reader at a time.
// Depends on libsndfile and libopenmpt only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::audio {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Where the encoded bytes are: a file (from `offset`, `length` bytes or, with
// 0, to its end), or a block of memory that must outlive the decoder.
struct AudioSource {
  std::string path;               // used when `memory` is null
  const void* memory = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;       // 0: to the end of the file; required for memory

  static AudioSource File(const std::string& path, std::uint64_t offset = 0, std::uint64_t length = 0);
  static AudioSource Memory(const void* data, std::uint64_t length);
  // What an audio operation's arguments name: with `inMemory`, `length` bytes
  // at `file` from `offset` on; otherwise the file named by `file`.
  static AudioSource Of(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length);
};

class Decoder {
 public:
  virtual ~Decoder() = default;

  // Up to `frames` stereo frames (2 values each). Fewer only at the end of a
  // sound that does not loop; 0 once it has ended.
  virtual std::size_t Read(float* interleaved, std::size_t frames) = 0;
  // The same as 16-bit signed samples.
  virtual std::size_t Read(std::int16_t* interleaved, std::size_t frames);

  // Whether reading goes on from the start when the end is reached.
  virtual void SetLooping(bool loop) = 0;
  // Back to the first frame; false when the source cannot seek.
  virtual bool Rewind() = 0;
  // Length of one pass in seconds; negative when unknown.
  virtual double DurationSeconds() const = 0;
  // What decodes it, for messages: "sndfile: WAV (Microsoft) ..." or "openmpt: xm".
  virtual std::string Describe() const = 0;
};

// A sampled stream; null when libsndfile cannot read the bytes (the reason in
// `error` when given).
std::unique_ptr<Decoder> OpenStreamDecoder(const AudioSource& source, std::string* error = nullptr);

// Tracker music; null when libopenmpt does not recognise the bytes. `ramp`
// leaves libopenmpt's normal volume ramping on; without it ramping is off.
std::unique_ptr<Decoder> OpenMusicDecoder(const AudioSource& source, bool loop, bool ramp,
                                          std::string* error = nullptr);

}  // namespace plat::audio
