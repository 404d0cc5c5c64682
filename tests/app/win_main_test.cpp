// The life of the program against the scripted backend: the run logs byte for
// byte in each outcome, and the main loop's two render steps and its ends.
#include "app/win_main.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/program_state.h"
#include "app/setup_dialog.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/scripted/script.h"
#include "platform/scripted/script_dialog.h"
#include "show/frame.h"
#include "show/tunnel_scene.h"
#include "tests/support/heap_watch.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/show_data_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lwo_writer/lwo_writer.h"

namespace {

const std::string kInitStart =
    "*-----------------------------------*\n"
    "*---------Halvo engin log-----------*\n"
    "\n"
    "-- create window...  OK\n";
const std::string kInitRenderer =
    "-- load texture...   OK\n"
    "-- load object ...   OK\n";
const std::string kInitEnd =
    "-- close window...   OK\n"
    "\n"
    "*-----------Halvo end log-----------*\n";
const std::string kErrorStart =
    "*-----------------------------------*\n"
    "*-------Halvo error engin log-------*\n"
    "\n";
const std::string kErrorEnd = "*--------Halvo end error log--------*\n";
const std::string kRendererError = "--  ERROR: Can't load texture or music\n ";
const std::string kWindowError = "--  ERROR: Window error\n";

class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::script::Reset();
    g_quitRequested = 0;
    g_screenWidth = 640;
    g_screenHeight = 480;
    g_colorBits = 32;
    g_fullscreen = true;
    g_fpsToggleCount = 0;
    g_instance = nullptr;
    g_window = nullptr;
    g_deviceContext = nullptr;
    g_renderContext = nullptr;
    g_windowActive = true;
    std::fill(std::begin(g_keyDown), std::end(g_keyDown), false);
    g_showSeconds = 0.0f;
    g_slideAlpha1 = g_slideAlpha2 = g_slideAlpha3 = -1.0f;
    g_slideX1 = -2.0f;
    g_slideX2 = 4.0f;
    g_slideX3 = 2.0f;
    g_fpsText[0] = '\0';
    g_fpsFrameCount = g_fpsLastUpdate = 0.0f;
    g_eyeX = g_eyeY = g_eyeZ = 0.0f;
    g_lookAtZ = -70.0f;
    g_spinAngle = 0.0f;
  }
  void TearDown() override {
    CloseLogs();
    ReleaseQuadric();
    plat::script::Reset();
  }

  // The program leaves its logs to be closed at exit; a test closes them itself.
  static void CloseLogs() {
    if (g_initLog != nullptr) std::fclose(g_initLog);
    if (g_errorLog != nullptr) std::fclose(g_errorLog);
    g_initLog = g_errorLog = nullptr;
  }

  // Likewise the tunnel's quadric, which the program keeps to the process's end.
  static void ReleaseQuadric() {
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    g_quadric = nullptr;
  }

  int Run() {
    const int status = WinMain(plat::GetModuleHandle(nullptr), nullptr, nullptr, plat::SW_SHOWNORMAL);
    CloseLogs();
    return status;
  }

  // Each presented frame takes `frameMs` virtual milliseconds: by default ten
  // frames a tick.
  void AdvanceClockPerFrame(std::uint32_t frameMs = 100) {
    plat::script::OnCall("SwapBuffers", [this, frameMs] {
      ++presented_;
      if (g_showSeconds >= 1.0f && g_showSeconds < 15.0f) ++presentedInTunnel_;
      if (g_keyDown[plat::VK_ESCAPE]) ++presentedWithEscape_;
      if (g_showSeconds == 16.0f) ++presentedAtSixteen_;
      if (action_) action_();
      plat::script::AdvanceClock(frameMs);
    });
  }

  // The tunnel scene turns by 2 degrees in every frame it renders (t 1 to 14).
  static int FramesRenderedInTunnel() { return static_cast<int>(g_spinAngle / 2.0f); }

  testing_support::TempWorkingDir dir_;
  int presented_ = 0;
  int presentedInTunnel_ = 0;
  int presentedWithEscape_ = 0;
  int presentedAtSixteen_ = 0;
  std::function<void()> action_;
};

TEST_F(WinMainTest, ShowThatRanToItsEndWritesEveryLine) {
  testing_support::WriteShowPictures();
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart + kInitRenderer + kInitEnd);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart + kErrorEnd);
}

TEST_F(WinMainTest, CloseInTheDialogLeavesOnlyTheStartLinesAndMakesNoWindow) {
  plat::script::SetDialogScript([](plat::WindowHandle dialog) { plat::script::ClickButton(dialog, kIdClose); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart);
  EXPECT_TRUE(plat::script::CallsNamed({"RegisterClass", "CreateWindowEx"}).empty());
}

TEST_F(WinMainTest, ADialogThatCannotBeMadeEndsTheProgramWithAReasonAndNoWindow) {
  // Everything the show needs is there; only the dialog fails (-1), so nobody
  // pressed PLAY: the program says why on standard error and ends with 0,
  // its logs holding their start lines only, no window made, no mode changed.
  testing_support::WriteShowPictures();
  AdvanceClockPerFrame();
  plat::script::FailCall("DialogBoxParam");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "pelorama: the setup dialog cannot be shown (is there a display?)\n");
  EXPECT_EQ(plat::script::CallsNamed({"DialogBoxParam"}).size(), 1u);
  EXPECT_TRUE(plat::script::CallsNamed({"RegisterClass", "ChangeDisplaySettings", "CreateWindowEx"}).empty());
  EXPECT_TRUE(plat::script::MessageBoxes().empty());
  EXPECT_EQ(presented_, 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart);
}

TEST_F(WinMainTest, WindowFailureAddsTheWindowErrorLine) {
  plat::script::FailCall("CreateWindowEx");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart + kWindowError);
}

TEST_F(WinMainTest, RendererFailureWritesBothErrorLinesTheSecondAfterASpace) {
  // No data folder: the first picture is missing.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart);
  const std::string errors = testing_support::ReadFile("error.txt");
  EXPECT_EQ(errors, kErrorStart + kRendererError + kWindowError);
  EXPECT_NE(errors.find("\n --  ERROR: Window error\n"), std::string::npos);
}

TEST_F(WinMainTest, OldLogsAreReplaced) {
  testing_support::WriteFile("error.txt", "old errors\n");
  testing_support::WriteFile("Initialization.txt", "old progress\n");
  plat::script::SetDialogScript([](plat::WindowHandle dialog) { plat::script::PressEscape(dialog); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart);
}

TEST_F(WinMainTest, LogsThatCannotBeCreatedDoNotStopTheShow) {
  // A folder in the log's place, with something in it, can be neither removed
  // nor opened as a file, whoever runs the test.
  for (const char* name : {"Initialization.txt", "error.txt"}) {
    std::filesystem::create_directory(name);
    testing_support::WriteFile(std::string(name) + "/keep", "x");
  }
  testing_support::WriteShowPictures();
  AdvanceClockPerFrame();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cannot create the run log \"Initialization.txt\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("cannot create the run log \"error.txt\""), std::string::npos) << errors;
  EXPECT_EQ(g_showSeconds, 16.0f);  // the show ran to its end
}

TEST_F(WinMainTest, PlayAtOnceOpensTheDefaultMode) {
  testing_support::WriteShowPictures();
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  const auto modes = plat::script::CallsNamed({"ChangeDisplaySettings", "ChoosePixelFormat"});
  ASSERT_GE(modes.size(), 2u);
  EXPECT_EQ(modes[0], "ChangeDisplaySettings(640, 480, 32, 0x1c0000, 0x4)");
  EXPECT_EQ(modes[1], "ChoosePixelFormat(0x25, 32, 16, 1)");
}

TEST_F(WinMainTest, ClockEndsTheShowOnTheFirstPassAfterTheSixteenthTick) {
  testing_support::WriteShowPictures();
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_showSeconds, 16.0f);
  // After the sixteenth tick: step A renders and presents, step B renders and ends.
  EXPECT_EQ(presentedAtSixteen_, 1);
  EXPECT_EQ(FramesRenderedInTunnel(), presentedInTunnel_);
}

TEST_F(WinMainTest, SixteenTicksTakeSixteenSecondsHoweverSlowTheFrames) {
  testing_support::WriteShowPictures();
  std::uint32_t timerStarted = 0;
  plat::script::OnCall("SetTimer", [&] { timerStarted = plat::script::Now(); });
  AdvanceClockPerFrame(450);  // an idle pass takes 900 ms
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_showSeconds, 16.0f);
  // Each tick is taken up to a pass late, yet the next stays on its schedule:
  // the end comes within the pass that takes the sixteenth tick and the last one.
  const std::uint32_t took = plat::script::Now() - timerStarted;
  EXPECT_GE(took, 16000u);
  EXPECT_LT(took, 16000u + 2 * 900u);
}

TEST_F(WinMainTest, EscapeStillYieldsTheSecondFrameRenderedAndPresented) {
  testing_support::WriteShowPictures();
  bool pressed = false;
  action_ = [&] {
    if (!pressed && g_showSeconds == 3.0f) {
      plat::script::PostInput(g_window, plat::WM_KEYDOWN, plat::VK_ESCAPE, 1);
      pressed = true;
    }
  };
  AdvanceClockPerFrame();
  Run();
  EXPECT_EQ(g_showSeconds, 3.0f);  // the show ended early
  // The pass after the key: A renders but does not present; B renders and presents.
  EXPECT_EQ(presentedWithEscape_, 1);
  EXPECT_EQ(FramesRenderedInTunnel(), presentedInTunnel_ + 1);
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart + kInitRenderer + kInitEnd);
}

TEST_F(WinMainTest, MinimisedWindowRendersNothingButPresentsAndEndsOnTheClock) {
  testing_support::WriteShowPictures();
  bool minimised = false;
  action_ = [&] {
    if (!minimised) {
      plat::script::PostInput(g_window, plat::WM_ACTIVATE, plat::MakeWParam(plat::WA_INACTIVE, 1), 0);
      minimised = true;
    }
  };
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(g_windowActive);
  EXPECT_EQ(g_showSeconds, 16.0f);
  EXPECT_EQ(FramesRenderedInTunnel(), 0);  // nothing rendered, the spin never moved
  EXPECT_GT(presentedInTunnel_, 100);      // yet every pass presented its frames
  EXPECT_EQ(presentedAtSixteen_, 1);
}

TEST_F(WinMainTest, ClosingTheWindowEndsThroughTheQuitMessageWithStatusZero) {
  testing_support::WriteShowPictures();
  bool closed = false;
  action_ = [&] {
    if (!closed && g_showSeconds == 2.0f) {
      plat::script::PostInput(g_window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
      closed = true;
    }
  };
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_showSeconds, 2.0f);
  EXPECT_EQ(plat::script::CallsNamed({"PostQuitMessage"}), std::vector<std::string>{"PostQuitMessage(0)"});
  EXPECT_EQ(testing_support::ReadFile("Initialization.txt"), kInitStart + kInitRenderer + kInitEnd);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), kErrorStart + kErrorEnd);
  EXPECT_TRUE(plat::script::MessageBoxes().empty());  // the second release of the DC is no error
}

// ------------------------------------------------ the model's later calls ---

// A model of one textured quad, on the heap as the show's own is, for WinMain
// to texture and destroy.
LwoModel* NewQuadModel() {
  lwo_writer::LwoWriter writer;
  writer.Points({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}})
      .Polygons("FACE", {{{0, 1, 2, 3}}})
      .VertexMap("TXUV", 2, "uv", {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}, {3, 0, {0, 1}}});
  EXPECT_TRUE(lwo_writer::WriteFile("quad.lwo", writer.Build()));
  return new LwoModel("quad.lwo");
}

class WinMainModelTest : public WinMainTest {
 protected:
  void SetUp() override {
    WinMainTest::SetUp();
    savedModel_ = g_model;
    g_model = NewQuadModel();
  }
  void TearDown() override {
    g_model = savedModel_;
    WinMainTest::TearDown();
  }
  LwoModel* savedModel_ = nullptr;
};

// The model gets its texture from "data/redmetal.jpg" once the display window
// is open and the renderer ready, before the first frame.
TEST_F(WinMainModelTest, TexturesTheModelFromRedMetalAfterTheWindowOpens) {
  testing_support::WriteShowPictures();  // each picture its own colour
  LwoModel* model = g_model;
  std::uint32_t atRendererEnd = 12345;
  std::uint32_t atFirstFrame = 0;
  std::vector<unsigned char> texel(4);
  // Starting the soundtrack is the renderer initialisation's last call.
  plat::script::OnCall("AudioStreamPlay", [&] { atRendererEnd = model->textureName; });
  bool first = true;
  action_ = [&] {
    if (!first) return;
    first = false;
    atFirstFrame = model->textureName;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, model->textureName);
    std::vector<unsigned char> level0(64 * 64 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    std::copy(level0.begin(), level0.begin() + 4, texel.begin());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  };
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(atRendererEnd, 0u) << "textured before the renderer was ready";
  EXPECT_NE(atFirstFrame, 0u) << "not textured before the first frame";
  EXPECT_TRUE(testing_support::Near(texel.data(), {180, 20, 20})) << "not the red metal picture: " << int(texel[0])
                                                                   << ", " << int(texel[1]) << ", " << int(texel[2]);
}

// When the window does not open the model is neither textured nor destroyed.
TEST_F(WinMainModelTest, AWindowThatFailsLeavesTheModelUntexturedAndAlive) {
  testing_support::WriteShowPictures();
  LwoModel* model = g_model;
  bool deleted = false;
  heap_watch::OnDelete(model, [](void* flag) { *static_cast<bool*>(flag) = true; }, &deleted);
  plat::script::FailCall("CreateWindowEx");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(model->textureName, 0u);
  heap_watch::OnDelete(nullptr, nullptr, nullptr);
  delete model;
}

// After the loop: the model is destroyed first, then the closing lines go to
// the logs, then the display window is closed (its first step here, with the
// fullscreen default, restores the display mode). The model's texture is
// still there when the window starts to close.
TEST_F(WinMainModelTest, ShutdownDestroysTheModelThenWritesTheLogsThenClosesTheWindow) {
  testing_support::WriteShowPictures();
  struct Moment {
    std::size_t calls = 0;
    long initLog = -1, errorLog = -1;
    bool seen = false;
  };
  static Moment deleted;
  deleted = Moment{};
  heap_watch::OnDelete(g_model, [](void*) {
    deleted = {plat::script::Calls().size(), std::ftell(g_initLog), std::ftell(g_errorLog), true};
  }, nullptr);
  LwoModel* model = g_model;
  GLuint modelTexture = 0;
  action_ = [&] { modelTexture = model->textureName; };  // while the model lives
  Moment restored;
  bool textureThere = false;
  plat::script::OnCall("ChangeDisplaySettings", [&] {
    restored = {plat::script::Calls().size(), std::ftell(g_initLog), std::ftell(g_errorLog), true};
    textureThere = g_renderContext != nullptr && modelTexture != 0 && glIsTexture(modelTexture) == GL_TRUE;
  });
  AdvanceClockPerFrame();
  EXPECT_EQ(Run(), 0);

  ASSERT_TRUE(deleted.seen) << "the model was not destroyed";
  EXPECT_EQ(deleted.initLog, static_cast<long>((kInitStart + kInitRenderer).size())) << "closing lines before";
  EXPECT_EQ(deleted.errorLog, static_cast<long>(kErrorStart.size()));
  ASSERT_TRUE(restored.seen);
  EXPECT_LT(deleted.calls, restored.calls);
  EXPECT_EQ(restored.initLog, static_cast<long>((kInitStart + kInitRenderer + kInitEnd).size()));
  EXPECT_EQ(restored.errorLog, static_cast<long>((kErrorStart + kErrorEnd).size()));
  EXPECT_EQ(plat::script::Calls()[restored.calls - 1], "ChangeDisplaySettings(null, 0x0)");
  // Nothing of the window was closed before the restore, nor the model's texture deleted.
  for (std::size_t i = deleted.calls; i + 1 < restored.calls; ++i) {
    EXPECT_EQ(plat::script::Calls()[i].rfind("DestroyWindow", 0), std::string::npos) << plat::script::Calls()[i];
  }
  EXPECT_TRUE(textureThere);
}

}  // namespace
