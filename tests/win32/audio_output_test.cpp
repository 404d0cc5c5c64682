// The audio operations over the system's waveform output, under the sound
// device the test runs with (PEL_WINE_SOUND: an ALSA null device, which plays
// into nothing at its own pace, or no device at all), on WAV and ProTracker
// files written here, decoded by the same code as on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::MakeMod;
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

TEST_F(AudioOutputTest, WithNoDeviceInitialisationFailsAndNothingOpens) {
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_FALSE(plat::AudioStart());
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);
  EXPECT_EQ(plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_LOOP), 0u);
}

}  // namespace
