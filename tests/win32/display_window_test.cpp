// The program's display window over the system's own services, on a virtual
// display of 1024 x 768 at 24 bits (wine-run.sh, PEL_WINE_DISPLAY): the pixel
// format and GL context it asks for and gets, its one-second clock, the pace of
// its swaps, and the fullscreen switch, its question when the mode cannot be
// had and the kind of switch the system is asked for. What the system was
// asked, where its answer does not show it, is read from the system's own
// trace of the calls (PEL_WINE_TRACE_FILE). The show's data is a small
// stand-in written here; the sound device is an ALSA null device.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "platform/platform.h"
#include "tests/support/show_data_fixture.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/test_support.h"

// Taken before the system's macro of the same name exists.
constexpr std::uint32_t kRemoveMessage = plat::PM_REMOVE;

// After platform.h, as in the backend: its names are declared before the
// system's macros exist. Only the box watcher below calls the system itself.
#include <windows.h>
#undef PeekMessage
#undef DispatchMessage

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the thread's messages through the program's window procedure until
// `done` holds or 60 s have passed; whether it held.
bool PumpUntil(const std::function<bool()>& done) {
  const auto start = Clock::now();
  while (!done()) {
    if (SecondsSince(start) > 60) return false;
    plat::Message message;
    if (plat::PeekMessage(&message, nullptr, 0, 0, kRemoveMessage)) {
      plat::TranslateMessage(&message);
      plat::DispatchMessage(&message);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// Answers every message box of this process as a user would (Yes where there
// is one, else OK) and notes what each one was.
class BoxWatcher {
 public:
  struct Box {
    std::string title;
    bool yes, no, ok;
  };
  BoxWatcher() : thread_([this] { Run(); }) {}
  ~BoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Box> Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    char className[32] = {};
    ::GetClassNameA(window, className, sizeof className);
    if (process == ::GetCurrentProcessId() && std::string(className) == "#32770" && ::IsWindowVisible(window)) {
      reinterpret_cast<BoxWatcher*>(self)->Answer(window);
    }
    return TRUE;
  }
  void Answer(HWND box) {
    char title[128] = {};
    ::GetWindowTextA(box, title, sizeof title);
    const Box seen{title, ::GetDlgItem(box, IDYES) != nullptr, ::GetDlgItem(box, IDNO) != nullptr,
                   ::GetDlgItem(box, IDOK) != nullptr};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      boxes_.push_back(seen);
    }
    const int answer = seen.yes ? IDYES : IDOK;
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
    // Until it has gone, so that it is answered once.
    for (int i = 0; i < 2000 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) ::Sleep(5);
  }
  void Run() {
    while (!stop_) {
      ::EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
      ::Sleep(10);
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Box> boxes_;
  std::thread thread_;
};

// The lines of the system's trace (PEL_WINE_TRACE_FILE) this thread wrote.
std::vector<std::string> TraceOfThisThread() {
  std::vector<std::string> lines;
  const char* path = std::getenv("PEL_WINE_TRACE_FILE");
  if (path == nullptr) return lines;
  char thread[16];
  std::snprintf(thread, sizeof thread, "%04lx:", static_cast<unsigned long>(::GetCurrentThreadId()));
  const std::string text = testing_support::ReadFile(std::string("Z:") + path);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, std::strlen(thread), thread) == 0) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// What follows `mark` in a line, or "" when the line has no `mark`.
std::string After(const std::string& line, const std::string& mark) {
  const std::size_t at = line.find(mark);
  return at == std::string::npos ? "" : line.substr(at + mark.size());
}

// The display-settings changes this thread asked of the system, as the system
// traced them: each call's flags and the mode record's fields, in order.
struct ModeRequest {
  std::string flags;    // "FULLSCREEN", "" for none, ...
  std::string devmode;  // "dmFields=... dmBitsPerPel=..." or "" for no record
};

std::vector<ModeRequest> ModeRequestsOfThisThread() {
  std::vector<ModeRequest> requests;
  for (const std::string& line : TraceOfThisThread()) {
    if (line.find("NtUserChangeDisplaySettings flags=") != std::string::npos) {
      requests.push_back({After(line, "NtUserChangeDisplaySettings flags="), ""});
    } else if (line.find("trace_devmode ") != std::string::npos && !requests.empty()) {
      requests.back().devmode = After(line, "trace_devmode ");
    }
  }
  return requests;
}

// The pixel formats this thread asked the system to choose, as traced:
// "size 40 version 1 ... depth 16 stencil 1 aux 0".
std::vector<std::string> PixelFormatRequestsOfThisThread() {
  std::vector<std::string> requests;
  for (const std::string& line : TraceOfThisThread()) {
    const std::string request = After(line, ":trace:opengl:wglChoosePixelFormat ");
    if (request.find(": size ") != std::string::npos) requests.push_back(After(request, ": "));
  }
  return requests;
}

class DisplayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteShowPictures();
    testing_support::WriteFile("data/soundtrack.halvo",
                               testing_support::MakeWav(testing_support::Sine(4410, 44100, 441), 1, 44100));
    g_errorLog = std::fopen("error.txt", "a");
    g_initLog = std::fopen("Initialization.txt", "a");
    g_showSeconds = 0.0f;
  }
  void TearDown() override {
    if (g_window != nullptr) CloseDisplayWindow();
    g_window = nullptr;
    g_deviceContext = nullptr;
    g_renderContext = nullptr;
    plat::AudioFree();
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    g_quadric = nullptr;
    std::fclose(g_errorLog);
    std::fclose(g_initLog);
    g_errorLog = g_initLog = nullptr;
  }

  testing_support::TempWorkingDir dir_;
  BoxWatcher boxes_;
};

TEST_F(DisplayWindowTest, AWindowGetsTheBuffersItAsksForAndKeepsTheShowsPace) {
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 640, 480, 32, false));
  EXPECT_TRUE(boxes_.Boxes().empty()) << "a box: " << boxes_.Boxes().front().title;
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(g_window, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);

  // The pixel format asks for a 16-bit depth buffer, a stencil bit, two
  // colour buffers: the context has them.
  GLint depth = 0, stencil = 0;
  GLboolean doubled = GL_FALSE;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
  EXPECT_GE(depth, 16);
  EXPECT_GE(stencil, 1);
  EXPECT_EQ(doubled, GL_TRUE);
  // Where every format with a stencil bit has a depth buffer too, only the
  // request shows the depth asked for.
  const std::vector<std::string> formats = PixelFormatRequestsOfThisThread();
  ASSERT_FALSE(formats.empty()) << "no trace of the pixel format's choice (PEL_WINE_TRACE_FILE)";
  EXPECT_NE(formats.back().find(" depth 16 stencil 1 "), std::string::npos) << formats.back();

  // The FPS line's font, built by the renderer's set-up: solid extruded
  // glyphs, each advancing by its own width.
  EXPECT_GT(g_glyphMetrics['i'].gmfCellIncX, 0.0f);
  EXPECT_GT(g_glyphMetrics['W'].gmfCellIncX, g_glyphMetrics['i'].gmfCellIncX);
  int polygons = 0, lines = 0;
  {
    std::vector<GLfloat> feedback(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glCallList(g_fontBase + 'W');
    glPopMatrix();
    const GLint size = glRenderMode(GL_RENDER);
    for (GLint i = 0; i < size;) {
      const auto token = static_cast<GLint>(feedback[static_cast<std::size_t>(i)]);
      if (token == GL_POLYGON_TOKEN) {
        ++polygons;
        i += 2 + 2 * static_cast<GLint>(feedback[static_cast<std::size_t>(i) + 1]);
      } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
        ++lines;
        i += 5;
      } else {
        i += token == GL_PASS_THROUGH_TOKEN ? 2 : 3;  // a point, a bitmap, a pixel rectangle
      }
    }
  }
  EXPECT_GT(polygons, 0) << "'W' draws no faces";
  EXPECT_EQ(lines, 0) << "'W' is drawn in lines";

  // The show's clock: one tick a second. Ticks that fell due while the
  // renderer was set up may come at once when the queue is polled, so the
  // pace shows only once the clock has caught up: two ticks half a second
  // apart or more (a 1 ms timer never gives that), then two more ticks that
  // take a second or more; a loaded machine only makes them later.
  g_showSeconds = 0.0f;
  float lastTick = 0.0f;
  auto lastTickTime = Clock::now();
  ASSERT_TRUE(PumpUntil([&] {
    if (g_showSeconds == lastTick) return false;
    const bool spaced = lastTick > 0.0f && SecondsSince(lastTickTime) >= 0.5;
    lastTick = g_showSeconds;
    lastTickTime = Clock::now();
    return spaced;
  })) << "no two ticks came half a second apart: the clock runs fast (or stopped at " << g_showSeconds << ")";
  const float paceStart = g_showSeconds;
  const auto clockStart = Clock::now();
  ASSERT_TRUE(PumpUntil([paceStart] { return g_showSeconds >= paceStart + 2.0f; }))
      << "the clock stopped at " << g_showSeconds;
  EXPECT_GE(SecondsSince(clockStart), 1.0) << "two ticks came too soon: the clock runs fast";

  // Swaps keep the display's pace (60 Hz where the driver does not sync
  // them). The pace is taken up once 31 swaps in a row came clearly faster
  // than that, so of 100 swaps at most 31 in a row go unpaced and every run of
  // 31 before them took 0.41 s or more: whatever the machine's load, 100 paced
  // swaps take 0.4 s or more (1.1 s at an even pace), where unpaced ones take
  // a fifth of a second.
  const auto swapStart = Clock::now();
  for (int i = 0; i < 100; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(plat::SwapBuffers(g_deviceContext));
  }
  EXPECT_GE(SecondsSince(swapStart), 0.4) << "100 swaps unpaced";
}

TEST_F(DisplayWindowTest, FullscreenIsATemporarySwitchToTheChosenModeGivenBackAtTheEnd) {
  const std::size_t before = ModeRequestsOfThisThread().size();
  // The screen's own size and depth (32-bit pixels of depth 24).
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 1024, 768, 32, true));
  EXPECT_TRUE(boxes_.Boxes().empty()) << "a box: " << boxes_.Boxes().front().title;
  EXPECT_TRUE(g_fullscreen);
  plat::Rect frame;
  ASSERT_TRUE(plat::GetWindowRect(g_window, &frame));
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.right, 1024);
  EXPECT_EQ(frame.bottom, 768);
  CloseDisplayWindow();
  g_window = nullptr;

  std::vector<ModeRequest> requests = ModeRequestsOfThisThread();
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_EQ(requests.size(), 2u) << "no trace of the display-settings calls (PEL_WINE_TRACE_FILE)";
  // A switch for this run only, which the system undoes when the program
  // ends however it ends; not a change of the desktop's settings.
  EXPECT_EQ(requests[0].flags, "FULLSCREEN");
  EXPECT_EQ(requests[0].devmode.rfind("dmFields=BITSPERPEL,PELSWIDTH,PELSHEIGHT dmBitsPerPel=32 dmPelsWidth=1024 "
                                      "dmPelsHeight=768",
                                      0),
            0u)
      << requests[0].devmode;
  // The desktop's own mode back: no record, no flags.
  EXPECT_EQ(requests[1].flags, "");
  EXPECT_EQ(requests[1].devmode, "");
}

TEST_F(DisplayWindowTest, ADepthTheScreenCannotShowGivesTheFullscreenQuestionAndYesAWindow) {
  // The screen has 24-bit pixels only: 16 bits at its size cannot be had.
  ASSERT_TRUE(OpenDisplayWindow("tavrin/pe", 1024, 768, 16, true));
  const std::vector<BoxWatcher::Box> seen = boxes_.Boxes();
  ASSERT_EQ(seen.size(), 1u) << "no fullscreen question";
  EXPECT_EQ(seen[0].title, "Jorv GL");
  EXPECT_TRUE(seen[0].yes && seen[0].no && !seen[0].ok) << "not a Yes/No question";
  EXPECT_FALSE(g_fullscreen) << "Yes runs the show in a window";
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(g_window, &client));
  EXPECT_EQ(client.right - client.left, 1024);
}

}  // namespace
