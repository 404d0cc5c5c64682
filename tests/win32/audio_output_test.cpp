// The audio operations over the system's waveform output, under the sound
// device the test runs with (PEL_WINE_SOUND: an ALSA device that plays into
// nothing and records what it was given, as the device was opened, in the
// file PEL_WINE_RECORDING; or no device at all), on WAV and ProTracker files
// written here, decoded by the same code as on Linux.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::MakeMod;
using testing_support::ReadFile;
using testing_support::MakeWav;
using testing_support::Sine;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {  // up to 30 s
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A WAV file as the recording device wrote it: its PCM format and samples.
struct Recording {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<std::int16_t> samples;  // interleaved, when 16-bit
};

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// The tone's first and last frames in a 16-bit stereo recording (above a
// twentieth of its level); first == frames when there is none.
void FindTone(const Recording& r, std::size_t* first, std::size_t* last) {
  const std::size_t frames = r.samples.size() / 2;
  *first = frames;
  *last = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    if (std::abs(r.samples[2 * i]) > 800) {
      *first = std::min(*first, i);
      *last = i;
    }
  }
}

Recording ReadRecording() {
  Recording r;
  const char* path = std::getenv("PEL_WINE_RECORDING");
  if (path == nullptr) return r;
  const std::string wav = ReadFile(std::string("Z:") + path);
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return r;
  // Chunks after "WAVE"; the data chunk's length is the file's rest (the
  // device may still hold the file open, its header not yet final).
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::uint32_t length = Le(wav, at + 4, 4);
    if (wav.compare(at, 4, "fmt ") == 0 && at + 24 <= wav.size()) {
      r.format = static_cast<int>(Le(wav, at + 8, 2));
      r.channels = static_cast<int>(Le(wav, at + 10, 2));
      r.rate = static_cast<int>(Le(wav, at + 12, 4));
      r.bits = static_cast<int>(Le(wav, at + 22, 2));
    } else if (wav.compare(at, 4, "data") == 0) {
      if (r.bits == 16) {
        for (std::size_t i = at + 8; i + 1 < wav.size(); i += 2) {
          r.samples.push_back(static_cast<std::int16_t>(Le(wav, i, 2)));
        }
      }
      break;
    }
    at += 8 + length + (length & 1);
  }
  return r;
}

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::AudioFree();
    WriteFile("tone.wav", MakeWav(Sine(kWavFrames, 22050, 441), 1, 22050));
    WriteFile("tune.mod", MakeMod(8));
  }
  void TearDown() override { plat::AudioFree(); }

  static constexpr int kWavFrames = 5512;  // a quarter second at 22050 Hz
  TempWorkingDir dir_;
};

TEST_F(AudioOutputTest, WithADeviceAStreamAndMusicPlayThroughItToTheirEnds) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr)) << "a second initialisation";
  EXPECT_TRUE(plat::AudioStart());
  const plat::AudioHandle stream = plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0);
  ASSERT_NE(stream, 0u);
  const plat::AudioHandle music = plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_RAMP);
  ASSERT_NE(music, 0u);
  EXPECT_EQ(plat::AudioChannelGetPosition(stream), 0u) << "nothing is mixed before it plays";
  ASSERT_TRUE(plat::AudioStreamPlay(stream, false, 0));
  ASSERT_TRUE(plat::AudioStreamPlay(music, false, 0));
  // The device takes buffer after buffer; each channel is mixed to its end
  // (the stream resampled to 44100 Hz: twice its frames) and then stops.
  EXPECT_TRUE(WaitFor([&] { return !plat::AudioChannelIsActive(stream) && !plat::AudioChannelIsActive(music); }));
  EXPECT_EQ(plat::AudioChannelGetPosition(stream), 2u * kWavFrames);
  EXPECT_GT(plat::AudioChannelGetPosition(music), 0u);
  // Played again from its start, it runs to its end once more.
  ASSERT_TRUE(plat::AudioStreamPlay(stream, true, 0));
  EXPECT_TRUE(WaitFor([&] { return !plat::AudioChannelIsActive(stream); }));
  EXPECT_EQ(plat::AudioChannelGetPosition(stream), 2u * kWavFrames);
}

TEST_F(AudioOutputTest, WithADeviceATonePlaysAsSixteenBitStereoAtTheDevicesRate) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_TRUE(plat::AudioStart());
  const plat::AudioHandle stream = plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(plat::AudioStreamPlay(stream, false, 0));
  EXPECT_TRUE(WaitFor([&] { return !plat::AudioChannelIsActive(stream); }));
  // Mixed to its end is not yet played: the device has the whole tone once
  // the recording holds two buffers' worth of silence after it.
  Recording r;
  std::size_t first = 0, last = 0;
  EXPECT_TRUE(WaitFor([&] {
    r = ReadRecording();
    FindTone(r, &first, &last);
    if (r.bits != 0 && r.bits != 16) return true;  // opened otherwise: nothing to wait for
    return r.bits == 16 && first < last && r.samples.size() / 2 > last + 4096;
  })) << "the recording holds " << r.samples.size() / 2 << " frames";
  plat::AudioFree();

  EXPECT_EQ(r.format, 1) << "PCM";
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(r.rate, 44100);
  ASSERT_EQ(r.bits, 16);
  // The quarter second of 441 Hz, peak 16000 (half of full scale), in both
  // channels alike: a quarter second long at the device's rate, as loud,
  // 441 periods a second.
  const std::size_t frames = r.samples.size() / 2;
  ASSERT_LT(first, frames) << "no tone in " << frames << " frames recorded";
  int peak = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const int left = r.samples[2 * i], right = r.samples[2 * i + 1];
    ASSERT_LE(std::abs(left - right), 1) << "frame " << i;
    peak = std::max(peak, std::abs(left));
  }
  // A loaded machine can leave the device short of samples for a moment, and
  // the system then plays silence: runs of zero frames inside the tone are
  // the system's, not the tone's, and are not counted.
  std::size_t silent = 0, zeroRun = 0;
  int crossings = 0, lastSign = 0;
  for (std::size_t i = first; i <= last + 1; ++i) {
    const bool zero = i <= last && r.samples[2 * i] == 0 && r.samples[2 * i + 1] == 0;
    if (zero) {
      ++zeroRun;
      continue;
    }
    if (zeroRun >= 16) silent += zeroRun;
    zeroRun = 0;
    if (i > last) break;
    const int sign = r.samples[2 * i] < 0 ? -1 : 1;
    if (lastSign != 0 && sign != lastSign) ++crossings;
    lastSign = sign;
  }
  const double seconds = static_cast<double>(last - first + 1 - silent) / r.rate;
  EXPECT_NEAR(seconds, 0.25, 0.01);
  EXPECT_NEAR(peak, 16000, 800);
  EXPECT_NEAR(crossings / seconds / 2, 441, 10);
}

TEST_F(AudioOutputTest, WithNoDeviceInitialisationFailsAndNothingOpens) {
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_FALSE(plat::AudioStart());
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);
  EXPECT_EQ(plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_LOOP), 0u);
}

}  // namespace
