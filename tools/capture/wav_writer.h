// wav_writer.h - writes interleaved 16-bit PCM as a RIFF WAVE file, through
// libsndfile. Writing only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// False with a reason in `error` when the file cannot be written.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& interleaved, int channels, int rate,
              std::string* error);

}  // namespace capture
