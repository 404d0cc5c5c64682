// The real backend on a real (virtual) X display: windows and their client
// areas, messages on showing and on minimising, the screen saver question,
// Alt+F4, display modes and the GL context (message boxes:
// message_box_gtk_sdl_test.cpp; mode switches: display_mode_sdl_test.cpp).
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: the X headers define macros such as None that gtest uses as names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct Seen {
  std::uint32_t message;
  plat::WParam wParam;
  plat::LParam lParam;
};
std::vector<Seen> g_seen;
bool g_turnScreenSaverAway = false;

plat::LResult RecordingProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                            plat::LParam lParam) {
  g_seen.push_back({message, wParam, lParam});
  if (message == plat::WM_SYSCOMMAND && g_turnScreenSaverAway &&
      (wParam == plat::SC_SCREENSAVE || wParam == plat::SC_MONITORPOWER)) {
    return 0;
  }
  if (message == plat::WM_CLOSE) {
    plat::PostQuitMessage(0);
    return 0;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
    g_seen.clear();
    g_turnScreenSaverAway = false;
    plat::WindowClass windowClass;
    windowClass.style = plat::CS_OWNDC;
    windowClass.windowProc = RecordingProc;
    windowClass.instance = plat::GetModuleHandle(nullptr);
    windowClass.className = "TestWindows";
    ASSERT_NE(plat::RegisterClass(&windowClass), 0);
  }
  void TearDown() override {
    if (window_ != nullptr) plat::DestroyWindow(window_);
    plat::UnregisterClass("TestWindows", plat::GetModuleHandle(nullptr));
    // Leave nothing in the queue for the next test.
    plat::Message m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
    }
  }

  plat::WindowHandle MakeWindow(int clientWidth, int clientHeight, std::uint32_t style) {
    plat::Rect rect{0, 0, clientWidth, clientHeight};
    plat::AdjustWindowRectEx(&rect, style, false, plat::WS_EX_APPWINDOW);
    window_ = plat::CreateWindowEx(plat::WS_EX_APPWINDOW, "TestWindows", "backend test", style, 0, 0,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                   plat::GetModuleHandle(nullptr), nullptr);
    return window_;
  }

  // Polls and dispatches until `done` or about ten seconds have passed.
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      plat::Message m;
      while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (m.message == plat::WM_QUIT) {
          quitSeen_ = true;
          continue;
        }
        plat::TranslateMessage(&m);
        plat::DispatchMessage(&m);
      }
      SDL_Delay(10);
    }
    return done();
  }

  // A double-buffered RGBA context with a 16-bit depth and a stencil buffer,
  // as the show asks for, current on the window.
  plat::RenderContext MakeCurrentContext(std::uint8_t colorBits) {
    plat::DeviceContext dc = plat::GetDC(window_);
    plat::PixelFormatDescriptor d;
    d.nSize = sizeof(d);
    d.nVersion = 1;
    d.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL | plat::PFD_DOUBLEBUFFER;
    d.iPixelType = plat::PFD_TYPE_RGBA;
    d.cColorBits = colorBits;
    d.cDepthBits = 16;
    d.cStencilBits = 1;
    const int format = plat::ChoosePixelFormat(dc, &d);
    if (format <= 0 || !plat::SetPixelFormat(dc, format, &d)) return nullptr;
    EXPECT_FALSE(plat::SetPixelFormat(dc, format, &d));  // set once only
    plat::RenderContext rc = plat::CreateGLContext(dc);
    if (rc == nullptr || !plat::MakeGLContextCurrent(dc, rc)) return nullptr;
    return rc;
  }

  static bool SawMessage(std::uint32_t message) {
    for (const Seen& s : g_seen) {
      if (s.message == message) return true;
    }
    return false;
  }

  plat::WindowHandle window_ = nullptr;
  bool quitSeen_ = false;
};

TEST_F(SdlWindowTest, AWindowedWindowHasExactlyTheClientSizeAskedFor) {
  ASSERT_NE(MakeWindow(320, 200, plat::WS_OVERLAPPEDWINDOW), nullptr);
  EXPECT_TRUE(SawMessage(plat::WM_CREATE));
  plat::ShowWindow(window_, plat::SW_SHOW);
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  plat::Rect frame;
  ASSERT_TRUE(plat::GetWindowRect(window_, &frame));
  EXPECT_GT(frame.right - frame.left, 320);  // the frame lies outside the client area
  // Showing activates the window and reports its client size before returning.
  bool sized = false;
  for (const Seen& s : g_seen) {
    if (s.message == plat::WM_SIZE && s.lParam == plat::MakeLParam(320, 200)) sized = true;
  }
  EXPECT_TRUE(sized);
  EXPECT_TRUE(SawMessage(plat::WM_ACTIVATE));
}

TEST_F(SdlWindowTest, OwnDeviceContextIsTheSameEachTimeAndReleasesTwice) {
  ASSERT_NE(MakeWindow(64, 64, plat::WS_OVERLAPPEDWINDOW), nullptr);
  plat::DeviceContext dc = plat::GetDC(window_);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(plat::GetDC(window_), dc);
  EXPECT_EQ(plat::ReleaseDC(window_, dc), 1);
  EXPECT_EQ(plat::ReleaseDC(window_, dc), 1);
}

TEST_F(SdlWindowTest, PixelFormatContextAndSwapGiveARealGLContext) {
  ASSERT_NE(MakeWindow(128, 96, plat::WS_OVERLAPPEDWINDOW), nullptr);
  plat::DeviceContext dc = plat::GetDC(window_);
  // A 5-6-5 request: the window is remade before it is shown.
  plat::RenderContext rc = MakeCurrentContext(16);
  ASSERT_NE(rc, nullptr);
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(depth, 16);
  EXPECT_GE(stencil, 1);
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(plat::SwapBuffers(dc));
  EXPECT_TRUE(plat::MakeGLContextCurrent(nullptr, nullptr));
  EXPECT_TRUE(plat::DeleteGLContext(rc));
}

TEST_F(SdlWindowTest, MinimisingSaysSoWithAZeroSizeAndSwapsGoOn) {
  ASSERT_NE(MakeWindow(160, 120, plat::WS_OVERLAPPEDWINDOW), nullptr);
  plat::RenderContext rc = MakeCurrentContext(32);
  ASSERT_NE(rc, nullptr);
  plat::DeviceContext dc = plat::GetDC(window_);
  plat::ShowWindow(window_, plat::SW_SHOW);
  ASSERT_TRUE(PumpUntil([] { return SawMessage(plat::WM_SIZE); }));

  // The test is the window manager: minimising a window, it takes the window
  // off the screen; restoring, it puts it back.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_->sdlWindow, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* windowManager = XOpenDisplay(nullptr);
  ASSERT_NE(windowManager, nullptr);
  auto seenSince = [](std::size_t from, auto match) {
    for (std::size_t i = from; i < g_seen.size(); ++i)
      if (match(g_seen[i])) return true;
    return false;
  };

  const std::size_t beforeMinimise = g_seen.size();
  XUnmapWindow(windowManager, info.info.x11.window);
  XFlush(windowManager);
  auto minimisedFlag = [](const Seen& s) {
    return s.message == plat::WM_ACTIVATE && plat::LowWord(s.wParam) == plat::WA_INACTIVE &&
           plat::HighWord(s.wParam) != 0;
  };
  auto zeroSize = [](const Seen& s) { return s.message == plat::WM_SIZE && s.lParam == plat::MakeLParam(0, 0); };
  EXPECT_TRUE(PumpUntil([&] { return seenSince(beforeMinimise, minimisedFlag) && seenSince(beforeMinimise, zeroSize); }))
      << "no WM_ACTIVATE with the minimised flag and WM_SIZE of 0 x 0";
  // A minimised window's loop still presents every frame.
  for (int i = 0; i < 30; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(plat::SwapBuffers(dc)) << i;
  }

  const std::size_t beforeRestore = g_seen.size();
  XMapWindow(windowManager, info.info.x11.window);
  XFlush(windowManager);
  auto restored = [](const Seen& s) { return s.message == plat::WM_ACTIVATE && plat::HighWord(s.wParam) == 0; };
  auto ownSize = [](const Seen& s) { return s.message == plat::WM_SIZE && s.lParam == plat::MakeLParam(160, 120); };
  EXPECT_TRUE(PumpUntil([&] { return seenSince(beforeRestore, restored) && seenSince(beforeRestore, ownSize); }))
      << "no WM_ACTIVATE without the minimised flag and WM_SIZE of 160 x 120 after restoring";
  EXPECT_TRUE(plat::SwapBuffers(dc));

  XCloseDisplay(windowManager);
  plat::MakeGLContextCurrent(nullptr, nullptr);
  plat::DeleteGLContext(rc);
}

TEST_F(SdlWindowTest, AltF4AsksToCloseThroughTheSystemCommand) {
  ASSERT_NE(MakeWindow(64, 64, plat::WS_OVERLAPPEDWINDOW), nullptr);
  plat::PostMessage(window_, plat::WM_SYSKEYDOWN, plat::VK_F4, 1 << 29);
  EXPECT_TRUE(PumpUntil([&] { return quitSeen_; }));
  EXPECT_TRUE(SawMessage(plat::WM_CLOSE));
}

TEST_F(SdlWindowTest, AFocusedWindowThatTurnsTheScreenSaverAwayKeepsItAway) {
  for (bool turnAway : {true, false}) {
    g_turnScreenSaverAway = turnAway;
    g_seen.clear();
    ASSERT_NE(MakeWindow(64, 64, plat::WS_OVERLAPPEDWINDOW), nullptr);
    plat::ShowWindow(window_, plat::SW_SHOW);
    plat::SetForegroundWindow(window_);
    plat::SetFocus(window_);
    ASSERT_TRUE(PumpUntil([] {
      for (const Seen& s : g_seen) {
        if (s.message == plat::WM_SYSCOMMAND && s.wParam == plat::SC_MONITORPOWER) return true;
      }
      return false;
    })) << "the window never got the focus";
    EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, !turnAway);
    plat::DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(SdlWindowTest, DisplayModesOfTheScreenAreAcceptedOthersRefused) {
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  plat::DisplayMode mode;
  mode.dmSize = sizeof(mode);
  mode.dmFields = plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT | plat::DM_BITSPERPEL;
  mode.dmPelsWidth = static_cast<std::uint32_t>(desktop.w);
  mode.dmPelsHeight = static_cast<std::uint32_t>(desktop.h);
  mode.dmBitsPerPel = 32;  // 32-bit pixels of 24-bit colour count as 32 bits
  EXPECT_EQ(plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  mode.dmPelsWidth = 333;
  EXPECT_NE(plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
}

}  // namespace
