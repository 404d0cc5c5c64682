// backend_headless_test.cpp - the headless backend that the capture runs the
// show on: the virtual clock and its timers, presented frames, the dialog
// answered by clicks (with the show's own dialog procedure), message boxes,
// display modes and the silent audio device's mix.
//
// The backend's state lives for the whole process, so every test works from
// the clock and the windows as it finds them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/setup_dialog.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/wav_writer.h"

namespace {

namespace headless = plat::headless;

// Answers every message with 0 and does nothing else, so the windows made here add no effects of
// their own to a test.
plat::LResult QuietProc(plat::WindowHandle, std::uint32_t, plat::WParam, plat::LParam) { return 0; }

// A shown popup window of its own class, with a current GL context.
struct GLWindow {
  plat::WindowHandle window = nullptr;
  plat::DeviceContext dc = nullptr;
  plat::RenderContext rc = nullptr;

  // Each step needs the one before it: class, window, device context, pixel format, GL context.
  // Failures are reported with EXPECT because the fatal ASSERT forms cannot be used in a
  // constructor. Each test passes a class name of its own, since the class stays registered after
  // the window is gone.
  GLWindow(const char* className, int width, int height) {
    plat::WindowClass windowClass;
    windowClass.style = plat::CS_OWNDC;
    windowClass.windowProc = QuietProc;
    windowClass.className = className;
    EXPECT_NE(plat::RegisterClass(&windowClass), 0);
    window = plat::CreateWindowEx(0, className, "test", plat::WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  plat::GetModuleHandle(nullptr), nullptr);
    dc = plat::GetDC(window);
    plat::PixelFormatDescriptor descriptor;
    descriptor.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL | plat::PFD_DOUBLEBUFFER;
    descriptor.iPixelType = plat::PFD_TYPE_RGBA;
    const int format = plat::ChoosePixelFormat(dc, &descriptor);
    EXPECT_TRUE(plat::SetPixelFormat(dc, format, &descriptor));
    rc = plat::CreateGLContext(dc);
    EXPECT_NE(rc, nullptr);
    EXPECT_TRUE(plat::MakeGLContextCurrent(dc, rc));
  }
  // Undoes the constructor in reverse: the context is released before it is deleted, and deleted
  // before its window goes.
  ~GLWindow() {
    plat::MakeGLContextCurrent(nullptr, nullptr);
    plat::DeleteGLContext(rc);
    plat::DestroyWindow(window);
  }
};

// Each swap moves the virtual clock on by one frame, so this is how the tests let time pass.
void PresentFrames(plat::DeviceContext dc, int count) {
  for (int i = 0; i < count; ++i) plat::SwapBuffers(dc);
}

// ------------------------------------------------------------ the clock ---

TEST(HeadlessClock, StartsFarAboveOneSecondAndMovesOnlyWhenAFrameIsPresented) {
  GLWindow w("ClockStill", 16, 16);
  const std::uint32_t before = plat::GetTickCount();
  EXPECT_GT(before, 1000000u);
  plat::Message message;
  // Polling for messages must not move the clock, however often it is done.
  for (int i = 0; i < 100; ++i) plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE);
  EXPECT_EQ(plat::GetTickCount(), before);
  plat::SwapBuffers(w.dc);
  EXPECT_GT(plat::GetTickCount(), before);
}

TEST(HeadlessClock, ExactlyTheChosenNumberOfFramesMakeOneSecond) {
  GLWindow w("ClockRates", 16, 16);
  // 3 and 7 do not divide a million microseconds. A fixed step of 333333 would reach only 999999
  // after three frames, so the exact checks below demand that the remainder is carried along.
  for (int rate : {60, 3, 7, 1000}) {
    headless::SetFramesPerSecond(rate);
    const std::uint64_t start = headless::ClockMicros();
    PresentFrames(w.dc, rate - 1);
    EXPECT_LT(headless::ClockMicros() - start, 1000000u) << rate << " per second";
    PresentFrames(w.dc, 1);
    EXPECT_EQ(headless::ClockMicros() - start, 1000000u) << rate << " per second";
    // With the frames already shown this makes ten seconds, where a small error in each second
    // would have added up.
    PresentFrames(w.dc, 9 * rate);
    EXPECT_EQ(headless::ClockMicros() - start, 10000000u) << rate << " per second: no drift over ten seconds";
  }
  // The rate is shared by the whole process, so it is set back for the tests that follow.
  headless::SetFramesPerSecond(60);
}

TEST(HeadlessClock, TheOneSecondTimerTicksAfterExactlyASecondOfFrames) {
  GLWindow w("ClockTimer", 16, 16);
  // At four frames a second a frame lasts 250 ms, so a timer of 1000 ms falls due after frames 4,
  // 8 and 12.
  headless::SetFramesPerSecond(4);
  ASSERT_EQ(plat::SetTimer(w.window, 1, 1000, nullptr), 1u);
  plat::Message message;
  int ticks = 0;
  for (int frame = 1; frame <= 12; ++frame) {
    plat::SwapBuffers(w.dc);
    // The queue is emptied after every frame, so a tick is seen at the frame that made it due.
    while (plat::PeekMessage(&message, w.window, 0, 0, plat::PM_REMOVE)) {
      if (message.message == plat::WM_TIMER) {
        ++ticks;
        EXPECT_EQ(frame % 4, 0) << "tick after frame " << frame;
      }
    }
  }
  EXPECT_EQ(ticks, 3);
  // Ticks that fall due while nobody polls are delivered once.
  PresentFrames(w.dc, 20);
  // Twenty frames at four a second are five seconds. Five ticks fell due, yet one message is
  // waiting.
  int late = 0;
  while (plat::PeekMessage(&message, w.window, 0, 0, plat::PM_REMOVE)) late += message.message == plat::WM_TIMER;
  EXPECT_EQ(late, 1);
  // The timer must not go on ticking into later tests.
  plat::KillTimer(w.window, 1);
  headless::SetFramesPerSecond(60);
}

// ---------------------------------------------------------- the frames ---

TEST(HeadlessFrames, EachPresentedFrameReachesTheSinkWithItsPixelsIndexAndTime) {
  GLWindow w("FrameSink", 40, 30);
  std::vector<headless::PresentedFrame> frames;
  std::vector<std::vector<unsigned char>> kept;  // each frame's buffer, taken by swapping in an empty one
  headless::SetFrameSink([&](const headless::PresentedFrame& frame) {
    // The copy is used later for size, index and time only. The pixels are taken from `kept`,
    // because the pointer in the copy still leads to the backend's own buffer.
    frames.push_back(frame);
    kept.emplace_back();
    kept.back().swap(*frame.pixels);
  });
  // Earlier tests have presented frames too, so index and time are checked against these starting
  // values and not against zero.
  const std::uint64_t presented = headless::FramesPresented();
  const std::uint64_t clock = headless::ClockMicros();
  // The first frame red in its top half only, the second green all over.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // OpenGL counts rows from the bottom, so rows 15 to 29 are the upper half of the window. In the
  // top-down pixels of the sink they become rows 0 to 14.
  glScissor(0, 15, 40, 15);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The scissor test limits glClear as well; left on, it would keep the green of the second frame
  // out of the lower half.
  glDisable(GL_SCISSOR_TEST);
  plat::SwapBuffers(w.dc);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  plat::SwapBuffers(w.dc);
  // The sink refers to local vectors, so it has to be removed before this function returns. That
  // is done ahead of the ASSERT lines, which can return early.
  headless::SetFrameSink(nullptr);

  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].width, 40);
  EXPECT_EQ(frames[0].height, 30);
  EXPECT_EQ(frames[0].index, presented);
  EXPECT_EQ(frames[1].index, presented + 1);
  EXPECT_EQ(frames[0].clockMicros, clock);  // the time it was drawn at
  EXPECT_GT(frames[1].clockMicros, clock);
  // Three bytes a pixel with no padding between rows: 40 * 30 * 3 = 3600.
  for (const std::vector<unsigned char>& pixels : kept) ASSERT_EQ(pixels.size(), 40u * 30u * 3u);
  auto pixel = [&](int frame, int x, int y) {
    // The pixel at (39, 14) starts at byte (14 * 40 + 39) * 3 = 1797.
    const unsigned char* p = kept[static_cast<std::size_t>(frame)].data() + (static_cast<std::size_t>(y) * 40 + x) * 3;
    return std::vector<unsigned char>(p, p + 3);
  };
  // Rows from the top down, and the second frame read into a buffer of its own.
  EXPECT_EQ(pixel(0, 0, 0), (std::vector<unsigned char>{255, 0, 0}));
  EXPECT_EQ(pixel(0, 39, 14), (std::vector<unsigned char>{255, 0, 0}));
  EXPECT_EQ(pixel(0, 0, 15), (std::vector<unsigned char>{0, 0, 0}));
  EXPECT_EQ(pixel(0, 39, 29), (std::vector<unsigned char>{0, 0, 0}));
  EXPECT_EQ(pixel(1, 0, 0), (std::vector<unsigned char>{0, 255, 0}));
  EXPECT_EQ(pixel(1, 39, 29), (std::vector<unsigned char>{0, 255, 0}));
}

// ---------------------------------------------------------- the dialog ---

std::vector<std::pair<int, int>> g_commands;  // control id, notification
// The dialog procedure is a plain function that cannot capture anything, so it leaves its findings
// in globals, which the tests clear before they open a dialog.
std::vector<int> g_checkedAtOk;

// Takes the place of the show's own dialog procedure. It disables one button at the start, records
// each command, and on OK notes which controls are checked before it closes the dialog with 42.
bool RecordingProc(plat::WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  if (message == plat::WM_INITDIALOG) {
    plat::EnableWindow(plat::GetDlgItem(dialog, kIdBits8), false);
    return false;
  }
  if (message != plat::WM_COMMAND) return false;
  // A command carries the control id in the low word and the notification in the high word, where
  // 0 stands for a click.
  const int id = plat::LowWord(wParam);
  g_commands.emplace_back(id, plat::HighWord(wParam));
  if (id == plat::IDOK) {
    // The marks are noted in the order of this list and not in the order of the clicks, so the
    // expected vector has to follow it.
    for (int control : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdShowFps, kIdBits32, kIdBits8}) {
      if (plat::IsDlgButtonChecked(dialog, control) == plat::BST_CHECKED) g_checkedAtOk.push_back(control);
    }
    plat::EndDialog(dialog, 42);
  }
  return true;
}

TEST(HeadlessDialog, ClicksAreCommandsInOrderThenOkAsAMouseWouldMakeThem) {
  g_commands.clear();
  g_checkedAtOk.clear();
  // OK is not among the clicks: the backend presses it by itself after the last one. The box is
  // clicked three times so that it ends up ticked, which a single click or a toggle left out would
  // not tell apart from the count of commands.
  headless::SetDialogClicks({kIdResolution800, kIdResolution1152, kIdShowFps, kIdShowFps, kIdShowFps, kIdBits8,
                             -1, 9999});
  const std::intptr_t result = plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, RecordingProc, 0);
  EXPECT_EQ(result, 42);
  // The disabled button, the label and the missing control take no click.
  const std::vector<std::pair<int, int>> expected = {{kIdResolution800, 0}, {kIdResolution1152, 0}, {kIdShowFps, 0},
                                                     {kIdShowFps, 0},       {kIdShowFps, 0},        {plat::IDOK, 0}};
  EXPECT_EQ(g_commands, expected);
  // One radio button of the group keeps the mark; the box was ticked three times.
  EXPECT_EQ(g_checkedAtOk, (std::vector<int>{kIdResolution1152, kIdShowFps}));
}

TEST(HeadlessDialog, TheClicksAreUsedOnceAndAClosedDialogEndsWithTheQuitMessage) {
  g_commands.clear();
  // No clicks are set here, so OK is the only command that may arrive; clicks given to an earlier
  // dialog must not come back.
  EXPECT_EQ(plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, RecordingProc, 0), 42);
  EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{plat::IDOK, 0}}));

  headless::SetDialogClicks({kIdClose});
  g_quitRequested = 0;
  EXPECT_EQ(plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, SetupDialogProc, 0), 0);
  EXPECT_EQ(g_quitRequested, 1);
  plat::Message message;
  // Taking the message off the queue also keeps it away from the tests that follow.
  ASSERT_TRUE(plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE));  // the quit message stays posted
  EXPECT_EQ(message.message, plat::WM_QUIT);
  g_quitRequested = 0;
  EXPECT_EQ(plat::DialogBoxParam(nullptr, 555, nullptr, SetupDialogProc, 0), -1);  // no such template
}

TEST(HeadlessDialog, TheCapturesClicksGiveTheShowTheModeAskedFor) {
  struct Case {
    int width, height;
    bool fps;
  };
  const Case cases[] = {{640, 480, false}, {800, 600, true}, {1024, 768, false}, {1152, 864, true}};
  for (const Case& c : cases) {
    capture::Options options;
    options.width = c.width;
    options.height = c.height;
    options.fpsLine = c.fps;
    // Every case starts from the same values, so a mode left by the case before cannot pass for
    // the one asked for.
    g_screenWidth = 640, g_screenHeight = 480, g_colorBits = 32, g_fullscreen = true, g_fpsToggleCount = 0;
    // The whole path is tested: options become clicks, the dialog turns them into commands, and
    // the show's own procedure stores the outcome in the globals checked below.
    headless::SetDialogClicks(capture::DialogClicksFor(options));
    EXPECT_EQ(plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, SetupDialogProc, 0), 1);
    EXPECT_EQ(g_screenWidth, c.width);
    EXPECT_EQ(g_screenHeight, c.height);
    EXPECT_EQ(g_colorBits, 32);
    EXPECT_TRUE(g_fullscreen);
    // The counter goes up with each toggle, so an odd count means that the line is on.
    EXPECT_EQ(g_fpsToggleCount % 2 == 1, c.fps) << c.width;
  }
  g_screenWidth = 640, g_screenHeight = 480, g_fpsToggleCount = 0;
}

// ------------------------------------------- message boxes, display modes ---

TEST(HeadlessBoxes, AnswerWithTheFirstButtonAndKeepTheText) {
  // The list grows for as long as the process lives, so the new entries are found by counting from
  // here.
  const std::size_t before = headless::MessageBoxes().size();
  EXPECT_EQ(plat::MessageBox(nullptr, "Use windowed\nmode?", "Jorv GL", plat::MB_YESNO), plat::IDYES);
  EXPECT_EQ(plat::MessageBox(nullptr, "Program Will Now Close.", "ERROR", plat::MB_OK), plat::IDOK);
  EXPECT_EQ(plat::MessageBox(nullptr, "go on?", "Q", plat::MB_OKCANCEL), plat::IDOK);
  ASSERT_EQ(headless::MessageBoxes().size(), before + 3);
  // An entry is the title, a colon and the text, with the line break turned into a space so that
  // it stays on one line.
  EXPECT_EQ(headless::MessageBoxes()[before], "Jorv GL: Use windowed mode?");
  EXPECT_EQ(headless::MessageBoxes()[before + 1], "ERROR: Program Will Now Close.");
}

TEST(HeadlessModes, TheDialogsModesAreAcceptedAndOthersRefused) {
  struct Case {
    std::uint32_t width, height, bits;
    long expected;
  };
  // 1024x864 joins the width of one accepted mode to the height of another, so it is the pair that
  // counts. The last case has an accepted size and fails on its colour depth alone.
  const Case cases[] = {{640, 480, 32, plat::DISP_CHANGE_SUCCESSFUL},  {800, 600, 24, plat::DISP_CHANGE_SUCCESSFUL},
                        {1024, 768, 16, plat::DISP_CHANGE_SUCCESSFUL}, {1152, 864, 32, plat::DISP_CHANGE_SUCCESSFUL},
                        {1024, 864, 32, plat::DISP_CHANGE_BADMODE},    {1280, 1024, 32, plat::DISP_CHANGE_BADMODE},
                        {640, 480, 8, plat::DISP_CHANGE_BADMODE}};
  for (const Case& c : cases) {
    plat::DisplayMode mode;
    mode.dmSize = sizeof mode;
    mode.dmFields = plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT | plat::DM_BITSPERPEL;
    mode.dmPelsWidth = c.width;
    mode.dmPelsHeight = c.height;
    mode.dmBitsPerPel = c.bits;
    EXPECT_EQ(plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN), c.expected)
        << c.width << "x" << c.height << "x" << c.bits;
  }
  // A null mode is the request to go back to the desktop's own settings.
  EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
}

// ----------------------------------------------------------- the audio ---

class HeadlessAudio : public ::testing::Test {
 protected:
  // The device belongs to the whole process. It is freed here so that a test can initialise it and
  // finds no sounds from earlier ones; one test below expects exactly one played sound.
  void SetUp() override { plat::AudioFree(); }
  void TearDown() override { plat::AudioFree(); }
  testing_support::TempWorkingDir dir_;
};

// A stereo WAV of `frames` frames, left and right at constant levels.
void WriteLevels(const char* path, int frames, std::int16_t left, std::int16_t right) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
  std::string error;
  // A failed ASSERT leaves only this helper. The calling test records the failure but goes on.
  ASSERT_TRUE(capture::WriteWav(path, samples, 2, 44100, &error)) << error;
}

TEST_F(HeadlessAudio, OpenersNeedTheDeviceAndDecodeTheirFile) {
  WriteLevels("tone.wav", 441, 8000, -8000);
  testing_support::WriteFile("noise.bin", std::string(2000, '\x5a'));
  EXPECT_EQ(plat::AudioGetVersion(), plat::AUDIO_VERSION);
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);  // no device yet
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  EXPECT_FALSE(plat::AudioInit(-1, 44100, 0, nullptr));  // once only
  EXPECT_TRUE(plat::AudioStart());
  EXPECT_NE(plat::AudioStreamCreateFile(false, "tone.wav", 0, 0, 0), 0u);
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "noise.bin", 0, 0, 0), 0u);
  EXPECT_EQ(plat::AudioMusicLoad(false, "noise.bin", 0, 0, plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP), 0u);
  EXPECT_EQ(plat::AudioStreamCreateFile(false, "missing.wav", 0, 0, 0), 0u);
  EXPECT_FALSE(plat::AudioStreamPlay(999, false, 0));
}

TEST_F(HeadlessAudio, TheMixPlacesEachSoundAtTheVirtualTimeItWasPlayed) {
  GLWindow w("AudioClock", 16, 16);
  WriteLevels("short.wav", 4410, 16384, -8192);  // a tenth of a second
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  const plat::AudioHandle handle = plat::AudioStreamCreateFile(false, "short.wav", 0, 0, 0);
  ASSERT_NE(handle, 0u);
  // At ten frames a second one frame lasts 100 ms, exactly as long as the sound.
  headless::SetFramesPerSecond(10);
  const std::uint64_t start = headless::ClockMicros();
  PresentFrames(w.dc, 5);  // half a second later
  ASSERT_TRUE(plat::AudioStreamPlay(handle, false, 0));
  EXPECT_TRUE(plat::AudioChannelIsActive(handle));
  // 200 ms pass, twice the length of the sound, so it must have ended and its position must rest
  // at its last frame.
  PresentFrames(w.dc, 2);
  EXPECT_FALSE(plat::AudioChannelIsActive(handle));  // a tenth of a second has run out
  EXPECT_EQ(plat::AudioChannelGetPosition(handle), 4410u);
  headless::SetFramesPerSecond(60);

  // Turns microseconds into sample frames, multiplying first to keep the precision; the half
  // second alone is 500000 * 44100 / 1000000 = 22050 frames.
  const std::uint64_t startFrame = (start + 500000) * 44100 / 1000000;
  // The mix begins at the clock's zero and not at this test's start, so frame n is found at index
  // 2n. The extra 8820 frames are the 200 ms presented after the sound was started.
  const std::vector<std::int16_t> mix = headless::MixOutput(startFrame + 8820);
  ASSERT_EQ(mix.size(), (startFrame + 8820) * 2);
  EXPECT_EQ(mix[(startFrame - 1) * 2], 0);
  // The margin leaves room for rounding on the way through the decoder and the mixer.
  EXPECT_NEAR(mix[startFrame * 2], 16384, 2);
  EXPECT_NEAR(mix[startFrame * 2 + 1], -8192, 2);
  EXPECT_NEAR(mix[(startFrame + 4409) * 2], 16384, 2);
  EXPECT_EQ(mix[(startFrame + 4410) * 2], 0);  // it does not loop
  ASSERT_EQ(headless::PlayedSounds().size(), 1u);
  EXPECT_FALSE(headless::PlayedSounds()[0].looping);
}

TEST_F(HeadlessAudio, LoudSoundsAreSummedAndClippedAndLoopingOnesRepeat) {
  WriteLevels("loud.wav", 100, 30000, -30000);
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  const plat::AudioHandle a = plat::AudioStreamCreateFile(false, "loud.wav", 0, 0, 0);
  const plat::AudioHandle b = plat::AudioStreamCreateFile(false, "loud.wav", 0, 0, plat::AUDIO_SAMPLE_LOOP);
  ASSERT_TRUE(plat::AudioStreamPlay(a, false, 0));
  ASSERT_TRUE(plat::AudioStreamPlay(b, false, plat::AUDIO_SAMPLE_LOOP));
  // No frame is presented between the two plays, so both sounds start at this same place in the
  // mix.
  const std::uint64_t at = headless::ClockMicros() * 44100 / 1000000;
  const std::vector<std::int16_t> mix = headless::MixOutput(at + 1000);
  // The sum of 60000 is held at 32767, and on the other channel at -32767, instead of wrapping
  // round.
  EXPECT_EQ(mix[at * 2], 32767);
  EXPECT_EQ(mix[at * 2 + 1], -32767);
  // One copy ended after its 100 frames. Frame 950 lies in the tenth pass of the other, which is
  // heard alone at its own level.
  EXPECT_NEAR(mix[(at + 950) * 2], 30000, 2);  // only the looping copy is left
}

TEST_F(HeadlessAudio, MixedAStretchAtATimeTheOutputIsTheWholeMix) {
  GLWindow w("AudioStretches", 16, 16);
  // A tone with a ramp, so that a sample out of place shows; one sound
  // played at the start, one later, looping, and loud enough together to clip.
  std::vector<std::int16_t> samples;
  // The steepest channel ends at 2999 * 9 = 26991, still within 16 bits.
  for (int i = 0; i < 3000; ++i) samples.insert(samples.end(), {static_cast<std::int16_t>(i * 9), static_cast<std::int16_t>(-i * 7)});
  std::string error;
  ASSERT_TRUE(capture::WriteWav("ramp.wav", samples, 2, 44100, &error)) << error;
  ASSERT_TRUE(plat::AudioInit(-1, 44100, 0, nullptr));
  const plat::AudioHandle first = plat::AudioStreamCreateFile(false, "ramp.wav", 0, 0, 0);
  const plat::AudioHandle second = plat::AudioStreamCreateFile(false, "ramp.wav", 0, 0, plat::AUDIO_SAMPLE_LOOP);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  headless::SetFramesPerSecond(30);
  const std::uint64_t startFrame = headless::ClockMicros() * 44100 / 1000000;
  // As the capture does: after each frame, the stretch up to its end.
  std::vector<std::int16_t> streamed;
  std::uint64_t mixed = 0;
  auto mixUpToNow = [&] {
    const std::uint64_t now = headless::ClockMicros() * 44100 / 1000000;
    // MixNextOutput goes on from where its last call stopped and takes a number of frames, not an
    // end point. The number is the difference of two absolute positions, so rounding does not
    // build up from one stretch to the next.
    const std::vector<std::int16_t> stretch = headless::MixNextOutput(now - mixed);
    streamed.insert(streamed.end(), stretch.begin(), stretch.end());
    mixed = now;
  };
  // Fetches everything from the clock's zero up to now before a sound is played, so that the
  // stretches line up with the whole mix from its first sample.
  mixUpToNow();
  ASSERT_TRUE(plat::AudioStreamPlay(first, false, 0));
  for (int frame = 0; frame < 6; ++frame) {
    // A frame at 30 a second is 1470 sample frames, so the second sound starts 2940 after the
    // first. The first is 3000 long, which leaves 60 frames where both are heard, across a stretch
    // that is mixed separately.
    if (frame == 2) {
      ASSERT_TRUE(plat::AudioStreamPlay(second, false, plat::AUDIO_SAMPLE_LOOP));
    }
    PresentFrames(w.dc, 1);
    mixUpToNow();
  }
  headless::SetFramesPerSecond(60);
  // Six frames give 8820 sample frames, enough for the first sound to end and the second to start
  // its next pass.
  ASSERT_GT(mixed, startFrame + 6000u);
  const std::vector<std::int16_t> whole = headless::MixOutput(mixed);
  ASSERT_EQ(streamed.size(), whole.size());
  EXPECT_TRUE(streamed == whole) << "the stretches differ from the whole mix";
  // Two silent mixes would be equal as well, so this makes sure there is sound at the last frame
  // of the first ramp.
  EXPECT_NE(whole[(startFrame + 2999) * 2], 0) << "the ramp is in the mix";
}

}  // namespace
