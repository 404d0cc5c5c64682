// The soundtrack formats the Windows program's stream opener reads, as the
// Linux program's does: WAV, AIFF, FLAC, Ogg Vorbis, Opus and MP3 through
// libsndfile and the codecs linked into the program. Each fixture is written
// here by the same libsndfile (its encoders: libFLAC, libvorbis, libopus,
// LAME) as a second of stereo tones, 440 Hz on the left and 660 Hz on the
// right, then opened and decoded by the program's own decoder
// (platform/common/audio_decoders): its length, the tones' frequencies on
// their own channels and, for the lossless formats, the samples themselves.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/common/audio_decoders.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLeftHz = 440.0;
constexpr double kRightHz = 660.0;
constexpr double kAmplitude = 0.5;

struct Format {
  const char* file;
  int format;
  int rate;
  bool lossless;
  const char* described;  // in the decoder's description
};

const Format kFormats[] = {
    {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, true, "WAV"},
    {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, true, "AIFF"},
    {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, true, "FLAC"},
    {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, false, "OGG"},
    {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, false, "OGG"},
    {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, false, "MPEG"},
};

// One second of the two tones at `rate`, interleaved, on the 16-bit grid that
// libsndfile writes floats to (x 32767), so that the lossless formats keep
// them exactly.
std::vector<float> Tones(int rate) {
  std::vector<float> samples(static_cast<std::size_t>(rate) * 2);
  for (int i = 0; i < rate; ++i) {
    samples[i * 2] = std::round(32767 * kAmplitude * std::sin(2 * kPi * kLeftHz * i / rate)) / 32767.0f;
    samples[i * 2 + 1] = std::round(32767 * kAmplitude * std::sin(2 * kPi * kRightHz * i / rate)) / 32767.0f;
  }
  return samples;
}

// Written as floats: libsndfile's MP3 writer scales 16-bit input wrongly (it
// comes out near silence), its float input correctly.
void Write(const Format& f, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = f.rate;
  info.channels = 2;
  info.format = f.format;
  SNDFILE* file = sf_open(f.file, SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << f.file << ": " << sf_strerror(nullptr);
  sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames) << sf_strerror(file);
  EXPECT_EQ(sf_close(file), 0);
}

// The frequency of one channel from its rising zero crossings, away from the
// ends (where a lossy codec's priming and padding are).
double Frequency(const std::vector<float>& stereo, int channel) {
  std::size_t frames = stereo.size() / 2;
  std::size_t from = frames / 10, to = frames - frames / 10;
  std::size_t first = 0, last = 0;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (stereo[(i - 1) * 2 + channel] < 0 && stereo[i * 2 + channel] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * static_cast<double>(plat::audio::kOutputRate) / static_cast<double>(last - first);
}

class StreamFormatsTest : public ::testing::TestWithParam<Format> {
 protected:
  testing_support::TempWorkingDir dir_;
};

TEST_P(StreamFormatsTest, DecodesWhatWasWritten) {
  const Format& f = GetParam();
  std::vector<float> written = Tones(f.rate);
  ASSERT_NO_FATAL_FAILURE(Write(f, written));

  std::string error;
  auto decoder = plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File(f.file), &error);
  ASSERT_NE(decoder, nullptr) << f.file << ": " << error;
  EXPECT_NE(decoder->Describe().find(f.described), std::string::npos) << decoder->Describe();
  EXPECT_NE(decoder->Describe().find("2 channel(s) at " + std::to_string(f.rate) + " Hz"), std::string::npos)
      << decoder->Describe();

  std::vector<float> decoded;
  float block[2 * 4096];
  for (std::size_t n; (n = decoder->Read(block, 4096)) > 0;) {
    decoded.insert(decoded.end(), block, block + n * 2);
    ASSERT_LT(decoded.size(), 2u * 10 * 44100) << "the stream does not end";
  }
  std::size_t frames = decoded.size() / 2;

  if (f.lossless) {
    ASSERT_EQ(frames, 44100u);
    float worst = 0;
    // 16-bit samples are read back as floats x 1/32768.
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      worst = std::max(worst, std::fabs(decoded[i] * 32768 - written[i] * 32767));
    }
    EXPECT_LE(worst, 0.01) << "largest difference from the samples written, in 16-bit steps";
    EXPECT_NEAR(decoder->DurationSeconds(), 1.0, 1e-9);
  } else {
    // A lossy stream keeps its length within its codec's framing.
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 44100.0 * 0.03);
    EXPECT_NEAR(decoder->DurationSeconds(), 1.0, 0.03);
  }
  EXPECT_NEAR(Frequency(decoded, 0), kLeftHz, kLeftHz * 0.01) << "left";
  EXPECT_NEAR(Frequency(decoded, 1), kRightHz, kRightHz * 0.01) << "right";

  // Played again from the start, the stream gives the same first samples.
  ASSERT_TRUE(decoder->Rewind());
  std::size_t again = decoder->Read(block, 4096);
  ASSERT_EQ(again, 4096u);
  EXPECT_TRUE(std::equal(block, block + 2 * 4096, decoded.begin()));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, StreamFormatsTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& param) {
                           std::string name = param.param.file;
                           return name.substr(name.find('.') + 1);
                         });

}  // namespace
