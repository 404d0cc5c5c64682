/*
 * Builds complete sound files as byte strings in memory, leaving it to the caller to save or
 * decode them. WAV numbers go out low byte first and module numbers high byte first, each through
 * its own helper. The sine samples can be passed straight to the WAV builder with one channel.
 */
#include "tests/support/sound_fixture.h"

#include <cmath>

namespace testing_support {
namespace {

constexpr double kPi = 3.14159265358979323846;

void PutLE(std::string* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void PutBE(std::string* out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string MakeWav(const std::vector<std::int16_t>& samples, int channels, int rate) {
  std::string data;
  for (std::int16_t s : samples) PutLE(&data, static_cast<std::uint16_t>(s), 2);
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36: 100
  // samples give 236.
  PutLE(&wav, static_cast<std::uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  PutLE(&wav, 16, 4);
  PutLE(&wav, 1, 2);  // PCM
  PutLE(&wav, static_cast<std::uint32_t>(channels), 2);
  PutLE(&wav, static_cast<std::uint32_t>(rate), 4);
  PutLE(&wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
  PutLE(&wav, static_cast<std::uint32_t>(channels * 2), 2);
  PutLE(&wav, 16, 2);
  wav += "data";
  PutLE(&wav, static_cast<std::uint32_t>(data.size()), 4);
  return wav + data;
}

std::vector<std::int16_t> Sine(int frames, int rate, double hz) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * kPi * hz * i / rate)));
  }
  return samples;
}

std::string MakeMod(int rows) {
  std::string mod(20, '\0');  // title
  mod.replace(0, 4, "test");
  for (int i = 0; i < 31; ++i) {
    std::string header(22, '\0');
    if (i == 0) {
      // 32 words are 64 bytes, which must match the sample data appended at the end.
      PutBE(&header, 32, 2);  // length in words
      header.push_back(0);    // finetune
      header.push_back(64);   // volume
      PutBE(&header, 0, 2);   // loop start
      PutBE(&header, 32, 2);  // loop length
    } else {
      PutBE(&header, 0, 2);
      header.push_back(0);
      header.push_back(0);
      PutBE(&header, 0, 2);
      // A loop length of one word is the format's way of saying no loop.
      PutBE(&header, 1, 2);
    }
    mod += header;
  }
  mod.push_back(1);     // song length
  mod.push_back(127);   // restart
  mod += std::string(128, '\0');  // order list: pattern 0
  mod += "M.K.";
  std::string pattern(64 * 4 * 4, '\0');
  auto cell = [&](int row, int channel, int sample, int period, int effect, int parameter) {
    std::size_t at = static_cast<std::size_t>((row * 4 + channel) * 4);
    // The sample number is split across two bytes and the period takes 12 bits. Sample 1, period
    // 428 (0x1AC), effect F and parameter 1 become 01 AC 1F 01.
    pattern[at] = static_cast<char>((sample & 0xF0) | (period >> 8));
    pattern[at + 1] = static_cast<char>(period & 0xFF);
    pattern[at + 2] = static_cast<char>(((sample & 0x0F) << 4) | effect);
    pattern[at + 3] = static_cast<char>(parameter);
  };
  cell(0, 0, 1, 428, 0xF, 1);       // C-2, speed 1
  // `rows` must be 1 to 64, the rows the pattern holds. Using channel 1 keeps the note on channel
  // 0 intact when `rows` is 1.
  cell(rows - 1, 1, 0, 0, 0xD, 0);  // pattern break: the song ends
  mod += pattern;
  // One square cycle, 32 bytes high and 32 low, which the loop repeats whole.
  for (int i = 0; i < 64; ++i) mod.push_back(static_cast<char>(i < 32 ? 100 : -100));
  return mod;
}

}  // namespace testing_support
