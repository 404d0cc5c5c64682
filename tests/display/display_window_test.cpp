// Opening and closing the display window against the scripted backend: every
// failure with its box and its release, the fullscreen fallback, the window
// procedure's messages and the viewport.
#include "display/display_window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/program_state.h"
#include "display/renderer_init.h"
#include "platform/scripted/script.h"
#include "tests/support/show_data_fixture.h"
#include "tests/support/test_support.h"

namespace {

using plat::script::Calls;
using plat::script::MessageBoxes;

// Runs OpenDisplayWindow and CloseDisplayWindow on the scripted backend, which records each call
// as text such as "GetDC()". The tests make chosen calls fail, then read the order and number of
// calls, the boxes and the program's globals. Those globals outlive a test, so SetUp gives them
// known values and TearDown gives back what a test left open.
class DisplayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::script::Reset();
    g_instance = nullptr;
    g_window = nullptr;
    g_deviceContext = nullptr;
    g_renderContext = nullptr;
    g_windowActive = true;
    std::fill(std::begin(g_keyDown), std::end(g_keyDown), false);
    g_showSeconds = 0.0f;
    // Starts as true so that the windowed fallback test, which expects false afterwards, sees a
    // real change.
    g_fullscreen = true;
    // Both logs go to the test's own temporary folder, which is already the working directory when
    // SetUp runs.
    g_errorLog = std::fopen("error.txt", "a");
    g_initLog = std::fopen("Initialization.txt", "a");
  }
  void TearDown() override {
    // Skipped when the test has closed the window itself or never got one, since a second close is
    // not needed then.
    if (g_renderContext != nullptr || g_window != nullptr) CloseDisplayWindow();
    std::fclose(g_errorLog);
    std::fclose(g_initLog);
    g_errorLog = g_initLog = nullptr;
    // The program keeps the tunnel's quadric to the process's end; each test gives its own back.
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    // Cleared because the next TearDown tests this pointer, and a stale one would be deleted
    // twice.
    g_quadric = nullptr;
    // Comes last because closing the window above still goes through the scripted backend.
    plat::script::Reset();
  }

  // Gives the position of the first recorded call that starts with the prefix, or -1 if there is
  // none. Callers include the opening bracket in the prefix, so that a longer name with the same
  // beginning does not match.
  static std::ptrdiff_t IndexOf(const std::string& prefix) {
    const auto& calls = Calls();
    auto it = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return it == calls.end() ? -1 : it - calls.begin();
  }
  // Counts from the last Reset or ClearCalls. A test that is about closing alone clears the record
  // first, or the calls made by opening would count too.
  static int CountOf(const std::string& prefix) {
    const auto& calls = Calls();
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  // As a member it is built before SetUp opens the logs and destroyed after TearDown has closed
  // them, so the folder is there for as long as the files are open.
  testing_support::TempWorkingDir dir_;
};

// One opening step made to fail, the box it must show, and whether the close-down work comes
// before that box. releasedFirst is false only for RegisterClass, the step at which nothing has
// been made yet.
struct FailureRow {
  const char* failingCall;
  const char* text;
  bool releasedFirst;
};

// Joins the fixture to the table of rows, so each row runs as a test of its own with a fresh SetUp
// and TearDown.
class DisplayWindowFailure : public DisplayWindowTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(DisplayWindowFailure, ShowsItsBoxAfterReleasingWhatWasMade) {
  const FailureRow& row = GetParam();
  plat::script::FailCall(row.failingCall, 1);
  // No pictures are written for this test. Each row stops the opening before the renderer looks
  // for them, so the only box is the one for the failed step.
  EXPECT_FALSE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, true));

  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, row.text);
  EXPECT_EQ(MessageBoxes()[0].caption, "ERROR");
  EXPECT_EQ(MessageBoxes()[0].type, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  EXPECT_EQ(MessageBoxes()[0].owner, nullptr);
  if (row.releasedFirst) {
    // The display mode is restored and the class unregistered before the box.
    const auto box = IndexOf("MessageBox(");
    // Each step needs both checks. A call that was never made has position -1, which is also less
    // than the position of the box, so the lower bound proves that the call took place.
    EXPECT_LT(IndexOf("ChangeDisplaySettings(null"), box);
    EXPECT_GE(IndexOf("ChangeDisplaySettings(null"), 0);
    EXPECT_LT(IndexOf("UnregisterClass("), box);
    EXPECT_GE(IndexOf("UnregisterClass("), 0);
    EXPECT_EQ(plat::script::CurrentDisplayMode().dmSize, 0u);
    // ShowCursor keeps a counter rather than a flag. Going fullscreen takes it from 0 to -1, and
    // the release must bring it back to exactly 0.
    EXPECT_EQ(plat::script::CursorCount(), 0);
  } else {
    EXPECT_EQ(IndexOf("UnregisterClass("), -1);
  }
  EXPECT_EQ(g_renderContext, nullptr);
  // Where the failure came before any window existed, the loop has nothing to look at and passes.
  // In the later rows it proves that the window already made was destroyed.
  for (plat::WindowHandle w : plat::script::Windows()) EXPECT_TRUE(plat::script::InfoOf(w).destroyed);
}

// The rows follow the order of the opening steps, so each one leaves more to release than the row
// before: GetDC fails with a window in place, MakeGLContextCurrent with a rendering context as
// well. A new step that can fail needs its row here.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, DisplayWindowFailure,
    ::testing::Values(FailureRow{"RegisterClass", "Failed To Register The Window Class.", false},
                      FailureRow{"CreateWindowEx", "Window Creation Error.", true},
                      FailureRow{"GetDC", "Can't Create A GL Device Context.", true},
                      FailureRow{"ChoosePixelFormat", "Can't Find A Suitable PixelFormat.", true},
                      FailureRow{"SetPixelFormat", "Can't Set The PixelFormat.", true},
                      FailureRow{"CreateGLContext", "Can't Create A GL Rendering Context.", true},
                      FailureRow{"MakeGLContextCurrent", "Can't Activate The GL Rendering Context.", true}));

TEST_F(DisplayWindowTest, RendererFailureClosesFirstThenBoxesAndWritesItsLogLine) {
  // No data folder: the first picture is missing.
  EXPECT_FALSE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, true));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Can't load texture or music.");
  EXPECT_EQ(MessageBoxes()[0].caption, "ERROR");
  EXPECT_EQ(MessageBoxes()[0].type, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  // The window is gone before the box appears, so a fullscreen window cannot cover the message.
  EXPECT_LT(IndexOf("DestroyWindow("), IndexOf("MessageBox("));
  EXPECT_EQ(g_renderContext, nullptr);
  // The log is still open and buffered by the C library. Without the flush, reading the file by
  // name could miss the line just written.
  std::fflush(g_errorLog);
  EXPECT_EQ(testing_support::ReadFile("error.txt"), "--  ERROR: Can't load texture or music\n ");
}

TEST_F(DisplayWindowTest, OpensFullscreenInTheOrderOfItsSteps) {
  // Opening ends with the renderer loading its pictures, so every test that expects the opening to
  // succeed must write them first.
  testing_support::WriteShowPictures();
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, true));
  EXPECT_TRUE(MessageBoxes().empty());
  // Several of these steps depend on the one before: the class must exist before its window, the
  // pixel format must be set before the GL context is made on that device context, and the context
  // must be current before any GL call. The window is shown only once all of that has worked.
  const std::vector<std::string> expected = {
      "RegisterClass(\"OpenGL\", 0x23)",
      "ChangeDisplaySettings(640, 480, 32, 0x1c0000, 0x4)",
      "ShowCursor(false)",
      "CreateWindowEx(0x40000, \"OpenGL\", \"tavrin/pe\", 0x86000000, 0, 0, 640, 480)",
      "SetTimer(1, 1000)",
      "GetDC()",
      "ChoosePixelFormat(0x25, 32, 16, 1)",
      "SetPixelFormat(1)",
      "CreateGLContext()",
      "MakeGLContextCurrent(dc, rc)",
      "ShowWindow(5)",
      "SetForegroundWindow()",
      "SetFocus()",
  };
  auto steps = plat::script::CallsNamed({"RegisterClass", "ChangeDisplaySettings", "ShowCursor", "CreateWindowEx",
                                         "SetTimer", "GetDC", "ChoosePixelFormat", "SetPixelFormat", "CreateGLContext",
                                         "MakeGLContextCurrent", "ShowWindow", "SetForegroundWindow", "SetFocus"});
  // The smaller size is taken because resize would fill a list that is too short with empty
  // strings. A missing step then shows as a shorter list in the failure message.
  steps.resize(std::min(steps.size(), expected.size()));  // the renderer's own calls come after
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(plat::script::CursorCount(), -1);
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmPelsWidth, 640u);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // This is read from GL, not from the script: opening has already set the viewport to the
  // requested size.
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);

  // Closed here rather than left to TearDown, so that what closing puts back can be checked.
  CloseDisplayWindow();
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmSize, 0u);  // desktop mode back
  EXPECT_EQ(plat::script::CursorCount(), 0);                 // cursor shown again
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(DisplayWindowTest, RefusedFullscreenAnsweredYesOpensTheSameClientSizeWindowed) {
  testing_support::WriteShowPictures();
  // With an empty list of modes, any fullscreen request is refused. The answer to the question
  // that follows must be queued beforehand, because the box is answered inside OpenDisplayWindow.
  plat::script::SetDisplayModes({});
  plat::script::QueueMessageBoxAnswer(plat::IDYES);
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 800, 600, 32, true));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text,
            "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?");
  EXPECT_EQ(MessageBoxes()[0].caption, "Jorv GL");
  EXPECT_EQ(MessageBoxes()[0].type, plat::MB_YESNO | plat::MB_ICONEXCLAMATION);
  EXPECT_FALSE(g_fullscreen);
  EXPECT_EQ(CountOf("ShowCursor("), 0);

  const auto info = plat::script::InfoOf(g_window);
  EXPECT_EQ(info.style, plat::WS_OVERLAPPEDWINDOW | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN);
  EXPECT_EQ(info.exStyle, plat::WS_EX_APPWINDOW | plat::WS_EX_WINDOWEDGE);
  // The requested size is that of the client area, so the whole window has to be larger by its
  // frame. Passing 800 x 600 as the outer size would leave a smaller picture and fail here.
  EXPECT_EQ(info.client.right - info.client.left, 800);
  EXPECT_EQ(info.client.bottom - info.client.top, 600);
  EXPECT_EQ(info.frame.left, 0);  // the frame, outside the client area, starts at the origin
  EXPECT_EQ(info.frame.top, 0);
  EXPECT_GT(info.client.top, 0);

  // Leaves only the calls made by closing, so that the refused attempt to change the mode during
  // opening does not count.
  plat::script::ClearCalls();
  CloseDisplayWindow();
  EXPECT_EQ(CountOf("ChangeDisplaySettings("), 0);  // the display mode is left alone
  EXPECT_EQ(CountOf("ShowCursor("), 0);
}

TEST_F(DisplayWindowTest, RefusedFullscreenAnsweredNoCloses) {
  plat::script::SetDisplayModes({});
  plat::script::QueueMessageBoxAnswer(plat::IDNO);
  EXPECT_FALSE(OpenDisplayWindow("tavrin/pe", 640, 480, 16, true));
  // The first box is the question about windowed mode and the second the closing notice, so the
  // checks below look at index 1.
  ASSERT_EQ(MessageBoxes().size(), 2u);
  EXPECT_EQ(MessageBoxes()[1].text, "Program Will Now Close.");
  EXPECT_EQ(MessageBoxes()[1].caption, "ERROR");
  EXPECT_EQ(MessageBoxes()[1].type, plat::MB_OK | plat::MB_ICONSTOP);
  EXPECT_EQ(CountOf("CreateWindowEx("), 0);
  EXPECT_EQ(CountOf("UnregisterClass("), 0);  // the class stays registered on this path
}

// One closing step made to fail and the box it must show. Unlike a failed opening step, it does
// not end the sequence.
struct ShutdownRow {
  const char* failingCall;
  const char* text;
};

class CloseDisplayWindowFailure : public DisplayWindowTest, public ::testing::WithParamInterface<ShutdownRow> {};

TEST_P(CloseDisplayWindowFailure, ReportsAndGoesOnWithTheLaterSteps) {
  testing_support::WriteShowPictures();
  // Opened windowed, so closing has no display mode or cursor to restore and the rows deal only
  // with the window and its contexts.
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, false));
  plat::script::ClearCalls();
  // Set only after the opening has succeeded. MakeGLContextCurrent is used by both opening and
  // closing, so setting it earlier would make the opening fail instead.
  plat::script::FailCall(GetParam().failingCall, 1);
  CloseDisplayWindow();
  // A window that could not be destroyed also keeps its class registered.
  const bool windowKept = std::string(GetParam().failingCall) == "DestroyWindow";
  ASSERT_EQ(MessageBoxes().size(), windowKept ? 2u : 1u);
  EXPECT_EQ(MessageBoxes()[0].text, GetParam().text);
  if (windowKept) {
    EXPECT_EQ(MessageBoxes()[1].text, "Could Not Unregister Class.");
  }
  EXPECT_EQ(MessageBoxes()[0].caption, "SHUTDOWN ERROR");
  EXPECT_EQ(MessageBoxes()[0].type, plat::MB_OK | plat::MB_ICONINFORMATION);
  EXPECT_EQ(CountOf("UnregisterClass("), 1);  // the last step always runs
  // The handle is cleared even in the row where deleting the context fails, so no later code takes
  // it for a live one.
  EXPECT_EQ(g_renderContext, nullptr);
  if (std::string(GetParam().failingCall) == "DestroyWindow") {
    g_window = nullptr;  // nothing left for TearDown to close
  }
}

// MakeGLContextCurrent ends the table of opening failures and begins this one, because closing
// calls it again to let go of the context before deleting it.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, CloseDisplayWindowFailure,
    ::testing::Values(ShutdownRow{"MakeGLContextCurrent", "Release Of DC And RC Failed."},
                      ShutdownRow{"DeleteGLContext", "Release Rendering Context Failed."},
                      ShutdownRow{"ReleaseDC", "Release Device Context Failed."},
                      ShutdownRow{"DestroyWindow", "Could Not Release hWnd."},
                      ShutdownRow{"UnregisterClass", "Could Not Unregister Class."}));

TEST_F(DisplayWindowTest, OwnDeviceContextReleasedTwiceShowsNoBox) {
  testing_support::WriteShowPictures();
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, false));
  // Calls the procedure directly, with no message loop. WM_CLOSE does not destroy the window. It
  // posts WM_QUIT with exit code 0 and leaves the rest to CloseDisplayWindow.
  DisplayWindowProc(g_window, plat::WM_CLOSE, 0, 0);  // releases the device context once
  EXPECT_FALSE(plat::script::InfoOf(g_window).destroyed);
  plat::Message quit;
  ASSERT_TRUE(plat::PeekMessage(&quit, nullptr, 0, 0, plat::PM_REMOVE));
  EXPECT_EQ(quit.message, plat::WM_QUIT);
  EXPECT_EQ(quit.wParam, 0u);
  CloseDisplayWindow();  // and again
  EXPECT_TRUE(MessageBoxes().empty());
  // The record has not been cleared since SetUp, so the two releases are the one made by WM_CLOSE
  // and the one made by CloseDisplayWindow.
  EXPECT_EQ(CountOf("ReleaseDC("), 2);
}

TEST_F(DisplayWindowTest, WindowProcedureMessageTable) {
  testing_support::WriteShowPictures();
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, false));
  plat::WindowHandle w = g_window;

  struct ActivateRow {
    std::uint16_t state, minimised;
    bool active;
  };
  // Only the minimised half decides. WA_INACTIVE with 0 still counts as active, and WA_CLICKACTIVE
  // with 1 does not, so a procedure that looked at the state instead would fail the last two rows.
  for (const ActivateRow& row : {ActivateRow{plat::WA_INACTIVE, 1, false}, ActivateRow{plat::WA_ACTIVE, 0, true},
                                 ActivateRow{plat::WA_INACTIVE, 0, true}, ActivateRow{plat::WA_CLICKACTIVE, 1, false}}) {
    EXPECT_EQ(DisplayWindowProc(w, plat::WM_ACTIVATE, plat::MakeWParam(row.state, row.minimised), 0), 0);
    EXPECT_EQ(g_windowActive, row.active) << row.state << "/" << row.minimised;
  }

  plat::script::ClearCalls();
  EXPECT_EQ(DisplayWindowProc(w, plat::WM_SYSCOMMAND, plat::SC_SCREENSAVE, 0), 0);
  EXPECT_EQ(DisplayWindowProc(w, plat::WM_SYSCOMMAND, plat::SC_MONITORPOWER, 2), 0);
  EXPECT_EQ(CountOf("DefWindowProc("), 0);  // turned away: no default handling
  // A command that is not turned away does reach the default handling. This also shows that the
  // count of 0 above was not just a call the script fails to record.
  DisplayWindowProc(w, plat::WM_SYSCOMMAND, plat::SC_KEYMENU, 0);
  EXPECT_EQ(CountOf("DefWindowProc("), 1);

  EXPECT_EQ(DisplayWindowProc(w, plat::WM_KEYDOWN, plat::VK_ESCAPE, 0), 0);
  EXPECT_TRUE(g_keyDown[plat::VK_ESCAPE]);
  EXPECT_EQ(DisplayWindowProc(w, plat::WM_KEYUP, plat::VK_ESCAPE, 0), 0);
  EXPECT_FALSE(g_keyDown[plat::VK_ESCAPE]);
  DisplayWindowProc(w, plat::WM_KEYDOWN, 300, 0);  // outside the table: ignored
  // Bit 29 of lParam is the one Windows sets while Alt is held, as it is for a real system key
  // message.
  DisplayWindowProc(w, plat::WM_SYSKEYDOWN, 'A', 1 << 29);
  EXPECT_FALSE(g_keyDown['A']);  // system keys are not recorded

  // Each WM_TIMER adds one second whatever its timer id: 7 is used here, while opening starts
  // timer 1. Ten messages from 0 give 10, which a float holds exactly, so the comparison needs no
  // tolerance.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DisplayWindowProc(w, plat::WM_TIMER, 7, 0), 0);
  EXPECT_EQ(g_showSeconds, 10.0f);

  // MakeLParam puts the width in the low half and the height in the high half, as WM_SIZE carries
  // them. If the procedure swapped them, the viewport would come out as 200 x 320.
  EXPECT_EQ(DisplayWindowProc(w, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(320, 200)), 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 200);
}

TEST_F(DisplayWindowTest, TimerTicksReachTheClockOnePerPoll) {
  testing_support::WriteShowPictures();
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, false));
  // The timer period is 1000 ms, so 5500 ms holds five whole periods. Waiting timer messages are
  // merged into one, so the loop below sees a single tick.
  plat::script::AdvanceClock(5500);  // five periods pass while nobody polls
  plat::Message m;
  int ticks = 0;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (m.message == plat::WM_TIMER) ++ticks;
    plat::DispatchMessage(&m);
  }
  EXPECT_EQ(ticks, 1);
  // The show's clock counts the messages it gets, not the time that passed: it stands at 1 second
  // here, not 5. A program that stops polling therefore falls behind real time.
  EXPECT_EQ(g_showSeconds, 1.0f);
}

// Uses the GL fixture instead of DisplayWindowTest, because ResizeViewport is called directly and
// needs only a current GL context, not an open display window.
class ResizeViewportTest : public testing_support::GLTest {};

// The viewport covers the client area (a height of 0 counts as 1) and the
// projection is a perspective of 45 degrees vertically over the client's
// aspect, near 0.1 (as a float) and far 100, worked out from the perspective
// formula: f = 1 / tan(22.5 degrees); the matrix, column by column, is
// f / aspect, f, (far + near) / (near - far) with -1 below it, and
// 2 far near / (near - far) in the last column.
TEST_F(ResizeViewportTest, ViewportAndPerspectiveOfTheClientArea) {
  // The second case is a client area with no height. Taking it as 1 gives an aspect of 640 / 1 and
  // avoids a division by zero.
  const struct {
    int width, height;
    double aspect;
  } cases[] = {{800, 600, 800.0 / 600.0}, {640, 0, 640.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ResizeViewport(c.width, c.height);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height == 0 ? 1 : c.height);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The modelview matrix must be the selected one afterwards, or later drawing code would apply
    // its transforms to the projection.
    EXPECT_EQ(mode, GL_MODELVIEW);

    const double f = 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0);
    const double zNear = static_cast<double>(0.1f), zFar = 100.0;
    // GL stores matrices column by column, so index 10 is the third column's third row, 11 lies
    // below it and 14 is in the last column. For 800 x 600, f is about 2.4142, entry 0 about
    // 1.8107, entry 10 about -1.002 and entry 14 about -0.2002.
    GLdouble expected[16] = {};
    expected[0] = f / c.aspect;
    expected[5] = f;
    expected[10] = (zFar + zNear) / (zNear - zFar);
    expected[11] = -1.0;
    expected[14] = 2.0 * zFar * zNear / (zNear - zFar);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Compared with a tolerance because GL may keep its matrices in single precision.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-6) << i;
    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    // Indices 0, 5, 10 and 15 are the diagonal. The identity matrix holds only 0 and 1, so it is
    // compared exactly.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelView[i], i % 5 == 0 ? 1.0 : 0.0);
  }
}

}  // namespace
