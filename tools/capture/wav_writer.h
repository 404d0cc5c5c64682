// wav_writer.h - writes interleaved 16-bit PCM as a RIFF WAVE file. Writing
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& interleaved, int channels, int rate,
              std::string* error);

}  // namespace capture
