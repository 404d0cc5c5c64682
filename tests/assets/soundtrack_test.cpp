// StartSoundtrack against the scripted audio layer: the calls it makes, in
// order, with their arguments, its boxes and its results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/soundtrack.h"
#include "display/display_window.h"
#include "platform/platform.h"
#include "platform/scripted/script.h"
#include "platform/scripted/script_audio.h"

namespace {

using plat::script::AudioAnswers;
using plat::script::CallsNamed;
using plat::script::MessageBoxes;

// The names AudioCalls() filters by. The script also records window and other calls, and these
// stay out of the compared lists. An audio call whose name is not here would go unnoticed in those
// comparisons.
const std::vector<std::string> kAudioCalls = {"AudioGetVersion",       "AudioInit",      "AudioStart",
                                              "AudioStreamCreateFile", "AudioMusicLoad", "AudioStreamPlay"};

// Hands every message to the default handling. The tests need the window only as a handle to give
// to the audio layer, never for what it does with messages.
plat::LResult PlainProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

// Each test sets the answers of the scripted audio layer, runs StartSoundtrack once per set of
// answers, then compares its result, g_music, the recorded calls and the boxes. The window in
// g_window is the one that shows as "window" in the expected AudioInit call.
class SoundtrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::script::Reset();
    plat::script::ResetAudio();
    plat::WindowClass windowClass;
    windowClass.windowProc = PlainProc;
    windowClass.className = "SoundtrackTest";
    ASSERT_NE(plat::RegisterClass(&windowClass), 0);
    g_window = plat::CreateWindowEx(0, "SoundtrackTest", "t", plat::WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(g_window, nullptr);
    // g_music outlives a test, so it is cleared here. Otherwise a handle left by an earlier test
    // could spoil the checks that a failed start leaves it at 0.
    g_music = 0;
  }
  void TearDown() override {
    // The global must not keep a handle once the script that gave it out is reset.
    g_window = nullptr;
    plat::script::ResetAudio();
    plat::script::Reset();
  }

  static std::vector<std::string> AudioCalls() { return CallsNamed(kAudioCalls); }
};

TEST_F(SoundtrackTest, AStreamIsOpenedAndPlayedLooped) {
  EXPECT_EQ(StartSoundtrack(), 1);
  // The handle comes from the default answers, and the expected play call below spells it out as
  // 0x10001. Whoever changes that default must change the list too.
  EXPECT_EQ(g_music, plat::script::CurrentAudioAnswers().streamHandle);
  EXPECT_EQ(AudioCalls(), (std::vector<std::string>{
                              "AudioGetVersion()",
                              "AudioInit(-1, 44100, 0, window)",
                              "AudioStart()",
                              "AudioStreamCreateFile(false, \"data/soundtrack.halvo\", 0, 0, 0)",
                              "AudioStreamPlay(0x10001, false, 4)",
                          }));
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(SoundtrackTest, MusicIsTriedOnlyWhenTheStreamFailsAndIsPlayedTheSameWay) {
  AudioAnswers answers;
  // A handle of 0 is how an open reports failure, so this turns the stream down and leaves the
  // music loader to supply 0x777.
  answers.streamHandle = 0;
  answers.musicHandle = 0x777;
  plat::script::SetAudioAnswers(answers);
  EXPECT_EQ(StartSoundtrack(), 1);
  EXPECT_EQ(g_music, 0x777u);
  EXPECT_EQ(AudioCalls(), (std::vector<std::string>{
                              "AudioGetVersion()",
                              "AudioInit(-1, 44100, 0, window)",
                              "AudioStart()",
                              "AudioStreamCreateFile(false, \"data/soundtrack.halvo\", 0, 0, 0)",
                              "AudioMusicLoad(false, \"data/soundtrack.halvo\", 0, 0, 5)",
                              "AudioStreamPlay(0x777, false, 4)",
                          }));
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(SoundtrackTest, AFileThatOpensNeitherWayFailsWithoutABoxOrPlay) {
  AudioAnswers answers;
  answers.streamHandle = 0;
  answers.musicHandle = 0;
  plat::script::SetAudioAnswers(answers);
  // The result is 0 here but -1 when there is no device, so a caller can tell the two failures
  // apart.
  EXPECT_EQ(StartSoundtrack(), 0);
  EXPECT_EQ(g_music, 0u);
  EXPECT_TRUE(CallsNamed({"AudioStreamPlay"}).empty());
  EXPECT_EQ(CallsNamed({"AudioMusicLoad"}).size(), 1u);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_TRUE(plat::script::AudioDeviceInitialised());  // the device stays as it is
}

TEST_F(SoundtrackTest, AnyVersionButOnePointSevenIsRefusedBeforeTheDevice) {
  // The rows vary both 16-bit halves: 0x70000 and 0x70002 differ only in the low half, while
  // 0x80001 has another high half. A check of one half alone would let at least one row through.
  const std::uint32_t versions[] = {0x80001, 0x70000, 0x10007, 0x70002, 0};
  for (std::uint32_t version : versions) {
    SCOPED_TRACE(version);
    // Without a reset for each row, the calls and boxes of the rows before would add up and the
    // count of one box would fail from the second row on.
    plat::script::Reset();
    plat::script::ResetAudio();
    AudioAnswers answers;
    answers.version = version;
    plat::script::SetAudioAnswers(answers);
    EXPECT_EQ(StartSoundtrack(), 0);
    EXPECT_EQ(AudioCalls(), std::vector<std::string>{"AudioGetVersion()"});
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, "BASS version 1.7 was not loaded");
    EXPECT_EQ(MessageBoxes()[0].caption, "Incorrect BASS.DLL");
    EXPECT_EQ(MessageBoxes()[0].type, plat::MB_OK);
    // The box has no owner even though g_window holds a window at this point.
    EXPECT_EQ(MessageBoxes()[0].owner, nullptr);
  }
}

TEST_F(SoundtrackTest, NoDeviceShowsItsBoxAndOpensNothing) {
  AudioAnswers answers;
  answers.devicePresent = false;
  plat::script::SetAudioAnswers(answers);
  EXPECT_EQ(StartSoundtrack(), -1);
  EXPECT_EQ(g_music, 0u);
  // The failed AudioInit is still recorded, so the list ends with it: neither AudioStart nor an
  // open follows.
  EXPECT_EQ(AudioCalls(), (std::vector<std::string>{"AudioGetVersion()", "AudioInit(-1, 44100, 0, window)"}));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Can't initialize device");
  EXPECT_EQ(MessageBoxes()[0].caption, "Error init");
  EXPECT_EQ(MessageBoxes()[0].type, plat::MB_OK);
  EXPECT_EQ(MessageBoxes()[0].owner, nullptr);
}

TEST_F(SoundtrackTest, FailuresOfStartAndPlayAreIgnored) {
  plat::script::FailCall("AudioStart");
  plat::script::FailCall("AudioStreamPlay");
  EXPECT_EQ(StartSoundtrack(), 1);
  // One play call shows two things: the failed start did not end the run, and the failed play was
  // not tried again.
  EXPECT_EQ(CallsNamed({"AudioStreamPlay"}).size(), 1u);
  EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
