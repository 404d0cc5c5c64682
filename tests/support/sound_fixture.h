// sound_fixture.h - sound files written by the tests: a 16-bit PCM WAV of
// given samples, a mono sine, and a small ProTracker module of a known length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// 16-bit PCM WAV of the given samples (interleaved when channels > 1).
std::string MakeWav(const std::vector<std::int16_t>& samples, int channels, int rate);

// A mono sine of `frames` samples at `rate`, peak 16000.
std::vector<std::int16_t> Sine(int frames, int rate, double hz);

// A four-channel ProTracker module: one looped square-wave sample, one pattern
// whose first row plays C-2 at speed 1 and whose row `rows - 1` breaks to the
// end of the song, so one pass lasts `rows` ticks of 20 ms.
std::string MakeMod(int rows);

}  // namespace testing_support
