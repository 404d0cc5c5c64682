// The audio layer over real SDL2 output (SDL's dummy driver: a silent device
// that still pulls samples in real time) and the decoders behind it, on WAV and
// ProTracker files written here.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/audio_decoders.h"
#include "platform/platform.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::MakeMod;
using testing_support::MakeWav;
using testing_support::Sine;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;

// Run by hand, the test still gets the silent device the test runner asks for.
const bool kDummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// Text that both decoders must refuse. It also serves as the front part of packed.bin, where its
// length is the offset of the WAV behind it.
const std::string kNotAudio = std::string(40, ' ') + "These words are not sound; neither a stream nor a module.\n";

// Polls until `done` holds, because the device pulls samples in real time and the tests cannot
// step it. It returns as soon as the condition is met, and false means it was still unmet after
// the last wait.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {  // up to 20 s
    if (done()) return true;
    SDL_Delay(10);
  }
  // Checks once more for a condition that came true during the last delay.
  return done();
}

// Starts each test with the device closed and with three files in a folder of its own: a WAV, a
// module and plain text. The device is state of the whole process, so it is freed both before and
// after a test, whatever the test did with it.
class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an overwrite argument of 0, setenv also succeeds when the variable is already set and
    // keeps that value. This fails only if the variable could not be set.
    ASSERT_TRUE(kDummyDriver);
    plat::AudioFree();
    WriteFile("tone.wav", MakeWav(Sine(kWavFrames, 22050, 441), 1, 22050));
    WriteFile("tune.mod", MakeMod(8));
    WriteFile("words.txt", kNotAudio);
  }
  void TearDown() override { plat::AudioFree(); }

  static constexpr int kWavFrames = 5512;  // a quarter second at 22050 Hz
  // Built before SetUp writes the files and destroyed after TearDown, so the folder is still there
  // when the audio layer lets go of them.
  TempWorkingDir dir_;
};

TEST_F(AudioOutputTest, ReportsVersionOnePointSeven) { EXPECT_EQ(plat::AudioGetVersion(), 0x70001u); }

// Without a device the openers return handle 0, their failure value, and the calls that start
// playback return false.
TEST_F(AudioOutputTest, NothingOpensOrPlaysBeforeTheDeviceIsInitialised) {
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);
  EXPECT_EQ(plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP), 0u);
  EXPECT_FALSE(plat::AudioStart());
  EXPECT_FALSE(plat::AudioStreamPlay(1, false, plat::AUDIO_SAMPLE_LOOP));
}

TEST_F(AudioOutputTest, InitialisesTheDefaultDeviceOnceUntilFreed) {
  EXPECT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  // A second initialisation is refused while the device is open. AudioFree is what makes the next
  // one possible.
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr));
  plat::AudioFree();
  EXPECT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
}

TEST_F(AudioOutputTest, AnUnavailableDriverMeansNoDevice) {
  // The variable is known to be set, since SetUp insists on kDummyDriver. A std::string must not
  // be built from a null pointer.
  std::string previous = std::getenv("SDL_AUDIODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);
  // The old driver has to be back before the last AudioInit, and for the tests that follow in this
  // process.
  setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  EXPECT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));  // and nothing was left half open
}

TEST_F(AudioOutputTest, EachFileOpensOnlyAsItsOwnKind) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  struct Case {
    const char* file;
    bool stream;
    bool music;
  };
  const Case cases[] = {{"tone.wav", true, false}, {"tune.mod", false, true}, {"words.txt", false, false},
                        {"missing.wav", false, false}};
  // Every file is offered to both openers, so a module passed to the stream opener and a WAV
  // passed to the music opener must each give 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(plat::AudioStreamCreateFile(false, c.file, 0, 0, 0) != 0, c.stream);
    EXPECT_EQ(plat::AudioMusicLoad(false, c.file, 0, 0, plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP) != 0,
              c.music);
  }
}

TEST_F(AudioOutputTest, OpensFromAnOffsetInAFileAndFromMemory) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  const std::string wav = MakeWav(Sine(kWavFrames, 22050, 441), 1, 22050);
  const std::string mod = MakeMod(8);
  WriteFile("packed.bin", kNotAudio + wav);
  const auto offset = static_cast<std::uint32_t>(kNotAudio.size());
  // At offset 0 the opener meets the words and refuses. At the right offset the same file opens,
  // both with a length of 0 and with the WAV's exact length.
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "packed.bin", 0, 0, 0), 0u);
  EXPECT_NE(plat::AudioStreamCreateFile(false, "packed.bin", offset, 0, 0), 0u);
  EXPECT_NE(plat::AudioStreamCreateFile(false, "packed.bin", offset, static_cast<std::uint32_t>(wav.size()), 0), 0u);
  // With the first argument true, the second is the data itself and not a file name, so the length
  // has to be given.
  EXPECT_NE(plat::AudioStreamCreateFile(true, wav.data(), 0, static_cast<std::uint32_t>(wav.size()), 0), 0u);
  EXPECT_NE(plat::AudioMusicLoad(true, mod.data(), 0, static_cast<std::uint32_t>(mod.size()), 0), 0u);
  EXPECT_EQ(plat::AudioMusicLoad(true, kNotAudio.data(), 0, static_cast<std::uint32_t>(kNotAudio.size()), 0), 0u);
}

TEST_F(AudioOutputTest, AStreamPlaysToItsEndOnce) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  plat::AudioStart();
  plat::AudioHandle stream = plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0);
  ASSERT_NE(stream, 0u);
  // Opening alone does not make a handle active; playing it does.
  EXPECT_FALSE(plat::AudioChannelIsActive(stream));
  ASSERT_TRUE(plat::AudioStreamPlay(stream, false, 0));
  // The quarter second runs out in real time. The position can still be read afterwards and stands
  // at the end: 5512 source frames give 11024 output frames.
  ASSERT_TRUE(WaitFor([&] { return !plat::AudioChannelIsActive(stream); }));
  // 22050 Hz doubled to 44100 Hz.
  EXPECT_NEAR(static_cast<double>(plat::AudioChannelGetPosition(stream)), 2.0 * kWavFrames, 2.0);
  EXPECT_FALSE(plat::AudioStreamPlay(stream + 1000, false, 0));
}

TEST_F(AudioOutputTest, LoopedPlayKeepsEitherKindOfHandleGoing) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  plat::AudioStart();
  plat::AudioHandle stream = plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0);
  plat::AudioHandle music = plat::AudioMusicLoad(false, "tune.mod", 0, 0, 0);  // loaded without looping
  ASSERT_NE(stream, 0u);
  ASSERT_NE(music, 0u);
  ASSERT_TRUE(plat::AudioStreamPlay(stream, false, plat::AUDIO_SAMPLE_LOOP));
  ASSERT_TRUE(plat::AudioStreamPlay(music, false, plat::AUDIO_SAMPLE_LOOP));
  // The position counts output frames over all passes and does not start again with each one. That
  // is why it can be compared with three passes, here 33072 frames.
  const std::uint64_t streamPass = 2 * kWavFrames;
  // A 20 ms tick is 44100 * 0.02 = 882 frames, so a pass of the module is 7056 frames.
  const std::uint64_t musicPass = 8 * 882;  // eight 20 ms ticks
  // A sound that ended would stop advancing, and the wait would then run into its time limit.
  ASSERT_TRUE(WaitFor([&] {
    return plat::AudioChannelGetPosition(stream) > 3 * streamPass && plat::AudioChannelGetPosition(music) > 3 * musicPass;
  }));
  EXPECT_TRUE(plat::AudioChannelIsActive(stream));
  EXPECT_TRUE(plat::AudioChannelIsActive(music));
}

TEST_F(AudioOutputTest, MusicLoadedWithTheLoopFlagLoopsAndWithoutItEnds) {
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  plat::AudioStart();
  // Both modules are played with flags of 0, so the loop flag given at loading is all that tells
  // them apart.
  plat::AudioHandle looped = plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP);
  plat::AudioHandle once = plat::AudioMusicLoad(false, "tune.mod", 0, 0, plat::AUDIO_MUSIC_RAMP);
  ASSERT_TRUE(plat::AudioStreamPlay(looped, false, 0));
  ASSERT_TRUE(plat::AudioStreamPlay(once, false, 0));
  ASSERT_TRUE(WaitFor([&] { return !plat::AudioChannelIsActive(once); }));
  // The length of a pass is measured on the module that ended, because the decoder may run a
  // little past the nominal length.
  const std::uint64_t pass = plat::AudioChannelGetPosition(once);
  EXPECT_GT(pass, 0u);
  ASSERT_TRUE(WaitFor([&] { return plat::AudioChannelGetPosition(looped) > 3 * pass; }));
  EXPECT_TRUE(plat::AudioChannelIsActive(looped));
}

// ------------------------------------------------------------ the decoders ---

std::vector<float> ReadAll(plat::audio::Decoder* decoder, std::size_t limit) {
  // Interleaved stereo, two floats to a frame, while `limit` counts frames. Whole blocks are read,
  // so the result may overshoot: a limit of 1000 on a looping decoder gives 1200 frames.
  std::vector<float> all;
  float block[2 * 300];
  while (all.size() / 2 < limit) {
    std::size_t got = decoder->Read(block, 300);
    all.insert(all.end(), block, block + got * 2);
    // A short read means that the decoder has reached its end.
    if (got < 300) break;
  }
  return all;
}

TEST(AudioDecoders, AMonoStreamIsResampledTo44100HzOnBothChannels) {
  TempWorkingDir dir;
  const std::vector<std::int16_t> source = Sine(1000, 22050, 441);
  WriteFile("tone.wav", MakeWav(source, 1, 22050));
  auto decoder = plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("tone.wav"));
  ASSERT_NE(decoder, nullptr);
  EXPECT_NEAR(decoder->DurationSeconds(), 1000.0 / 22050, 1e-9);
  std::vector<float> out = ReadAll(decoder.get(), 100000);
  // 1000 frames at 22050 Hz become 2000 at 44100 Hz, with two floats each.
  ASSERT_EQ(out.size(), 2u * 2000u);
  // Source frame i lands on output frame 2i, whose left and right samples are at 4i and 4i + 1.
  // Index 4i + 2 is the left sample of the frame in between. The last source frame is left out
  // because it has no successor to be averaged with.
  for (std::size_t i = 0; i + 1 < source.size(); ++i) {
    const float a = source[i] / 32768.0f;
    const float b = source[i + 1] / 32768.0f;
    ASSERT_NEAR(out[4 * i], a, 1e-4) << i;                  // the source frame itself
    ASSERT_NEAR(out[4 * i + 1], a, 1e-4) << i;              // right copies left
    ASSERT_NEAR(out[4 * i + 2], (a + b) / 2, 1e-4) << i;    // halfway to the next one
  }
  EXPECT_EQ(decoder->Read(out.data(), 10), 0u);  // ended
  ASSERT_TRUE(decoder->Rewind());
  std::vector<std::int16_t> shorts(20);
  ASSERT_EQ(decoder->Read(shorts.data(), 10), 10u);
  // Index 4 is the left sample of output frame 2, which is source frame 1. Samples are divided by
  // 32768 on the way in and multiplied by 32767 on the way out, so the result can differ slightly
  // from the source value.
  EXPECT_EQ(shorts[4], static_cast<std::int16_t>(std::lround(source[1] / 32768.0 * 32767)));
}

TEST(AudioDecoders, AStereoStreamAtTheOutputRateIsPassedThrough) {
  TempWorkingDir dir;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 500; ++i) {
    // Left rises while right falls by the same amount, so swapped or blended channels would show.
    // The largest value, 499 * 40 = 19960, fits in 16 bits.
    samples.push_back(static_cast<std::int16_t>(i * 40));
    samples.push_back(static_cast<std::int16_t>(-i * 40));
  }
  WriteFile("stereo.wav", MakeWav(samples, 2, 44100));
  auto decoder = plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("stereo.wav"));
  ASSERT_NE(decoder, nullptr);
  std::vector<float> out = ReadAll(decoder.get(), 100000);
  ASSERT_EQ(out.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(out[i], samples[i] / 32768.0f, 1e-4) << i;
}

TEST(AudioDecoders, ALoopedStreamStartsAgainWithoutAGap) {
  TempWorkingDir dir;
  const std::vector<std::int16_t> source = Sine(300, 44100, 441);
  WriteFile("tone.wav", MakeWav(source, 1, 44100));
  auto decoder = plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("tone.wav"));
  ASSERT_NE(decoder, nullptr);
  // Without this the decoder would end after its 300 frames and the size check below would fail.
  decoder->SetLooping(true);
  std::vector<float> out = ReadAll(decoder.get(), 1000);
  ASSERT_GE(out.size(), 2u * 1000u);
  // Output frame 300 has to be source frame 0 again, with no silence or repeated frame at the
  // seam.
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_NEAR(out[2 * i], source[i % 300] / 32768.0f, 1e-4) << i;
}

TEST(AudioDecoders, MusicRendersOnePassOrLoops) {
  const std::string mod = MakeMod(8);
  auto once = plat::audio::OpenMusicDecoder(plat::audio::AudioSource::Memory(mod.data(), mod.size()), false, true);
  ASSERT_NE(once, nullptr);
  // Eight ticks of 20 ms make 0.16 s.
  EXPECT_NEAR(once->DurationSeconds(), 0.16, 0.005);
  std::vector<float> pass = ReadAll(once.get(), 1000000);
  // libopenmpt lets the last tick ring out a little past the reported length.
  EXPECT_GE(pass.size() / 2, static_cast<std::size_t>(0.155 * 44100));
  EXPECT_LE(pass.size() / 2, static_cast<std::size_t>(0.4 * 44100));
  float peak = 0;
  for (float v : pass) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);  // the note sounds

  auto looped = plat::audio::OpenMusicDecoder(plat::audio::AudioSource::Memory(mod.data(), mod.size()), true, true);
  ASSERT_NE(looped, nullptr);
  // `pass` holds two floats per frame, so 4 * size / 2 is four passes in frames. Only a decoder
  // that starts over can deliver that much.
  EXPECT_GE(ReadAll(looped.get(), 4 * pass.size() / 2).size(), 4 * pass.size());
}

TEST(AudioDecoders, RampingSoftensTheAttackOfANote) {
  const std::string mod = MakeMod(8);
  // Returns the loudest sample of the first four frames. Each call opens a new decoder, so both
  // measurements begin at the very start of the note.
  auto attack = [&](bool ramp) {
    auto decoder = plat::audio::OpenMusicDecoder(plat::audio::AudioSource::Memory(mod.data(), mod.size()), false, ramp);
    EXPECT_NE(decoder, nullptr);
    float first[2 * 4];
    EXPECT_EQ(decoder->Read(first, 4), 4u);
    float peak = 0;
    for (float v : first) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  EXPECT_LT(attack(true), attack(false));
}

TEST(AudioDecoders, RefuseWhatTheyCannotRead) {
  TempWorkingDir dir;
  WriteFile("words.txt", kNotAudio);
  WriteFile("tune.mod", MakeMod(8));
  std::string error;
  // The error text is optional: this call asks for it and must get a reason, while the calls below
  // leave the pointer out.
  EXPECT_EQ(plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("words.txt"), &error), nullptr);
  EXPECT_FALSE(error.empty());
  // This module is valid, yet the stream opener must refuse it, since the two kinds are kept apart
  // at opening.
  EXPECT_EQ(plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("tune.mod")), nullptr);
  EXPECT_EQ(plat::audio::OpenStreamDecoder(plat::audio::AudioSource::File("missing.wav")), nullptr);
  EXPECT_EQ(plat::audio::OpenMusicDecoder(plat::audio::AudioSource::File("words.txt"), true, true), nullptr);
  EXPECT_EQ(plat::audio::OpenMusicDecoder(plat::audio::AudioSource::File("missing.mod"), true, true), nullptr);
}

}  // namespace
