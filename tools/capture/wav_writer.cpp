// wav_writer.cpp - libsndfile writes the header and the samples in the
// file's byte order; a failure comes back with its own reason.
#include "tools/capture/wav_writer.h"

#include <sndfile.h>

namespace capture {

// Checks that the samples divide into whole frames, then opens, writes and closes the file through
// libsndfile, stopping at the first failure with a reason in `error`.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& interleaved, int channels, int rate,
              std::string* error) {
  if (channels <= 0 || interleaved.size() % static_cast<std::size_t>(channels) != 0) {
    *error = "cannot write " + path + ": the samples are not whole frames of " + std::to_string(channels) + " channels";
    return false;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    *error = "cannot create " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Counted in frames, not samples: 8 samples in 2 channels make 4 frames.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  const bool written = sf_writef_short(file, interleaved.data(), frames) == frames;
  // The reason is read before sf_close, which frees the handle it belongs to.
  const std::string reason = written ? "" : sf_strerror(file);
  // Closed even after a failed write, so the handle is released on both paths.
  const bool closed = sf_close(file) == 0;
  if (!written || !closed) {
    *error = "cannot write " + path + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  return true;
}

}  // namespace capture
