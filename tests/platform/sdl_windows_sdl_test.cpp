// The real backend on a real (virtual) X display: windows and their client
// areas, messages on showing and on minimising, keys from the X server's
// keyboard, the window manager's close request, focus taken away, the screen
// saver question, display modes and the GL context (message boxes:
// message_box_gtk_sdl_test.cpp; mode switches: display_mode_sdl_test.cpp).
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: the X headers define macros such as None that gtest uses as names.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

  // The X window under the backend's window, and a connection of our own to
  // the X server: the test plays the keyboard and the window manager.
  Window XWindowOf(plat::WindowHandle window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(window->sdlWindow, &info));
    EXPECT_EQ(info.subsystem, SDL_SYSWM_X11);
    return info.info.x11.window;
  }

  // A shown window that the X server has given the keyboard focus: the
  // backend has asked about the screen saver, which it does on gaining focus.
  void ShowFocused() {
    plat::ShowWindow(window_, plat::SW_SHOW);
    plat::SetForegroundWindow(window_);
    plat::SetFocus(window_);
    ASSERT_TRUE(PumpUntil([] {
      for (const Seen& s : g_seen)
        if (s.message == plat::WM_SYSCOMMAND && s.wParam == plat::SC_MONITORPOWER) return true;
      return false;
    })) << "the window never got the focus";
  }

  static bool SawSince(std::size_t from, std::uint32_t message, plat::WParam wParam) {
    for (std::size_t i = from; i < g_seen.size(); ++i)
      if (g_seen[i].message == message && g_seen[i].wParam == wParam) return true;
    return false;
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

  // The test is the window manager: iconifying a window, it marks it iconic
  // (WM_STATE, _NET_WM_STATE_HIDDEN), takes it off the screen and the focus
  // from it; restoring, it puts it back.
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
  const Window xWindow = info.info.x11.window;
  auto setState = [&](bool iconic) {
    const Atom wmState = XInternAtom(windowManager, "WM_STATE", False);
    const long state[2] = {iconic ? 3L : 1L, 0L};  // IconicState, NormalState
    XChangeProperty(windowManager, xWindow, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    const Atom netState = XInternAtom(windowManager, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(windowManager, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(windowManager, xWindow, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hidden), iconic ? 1 : 0);
  };
  setState(true);
  XUnmapWindow(windowManager, xWindow);
  XSetInputFocus(windowManager, PointerRoot, RevertToPointerRoot, CurrentTime);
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
  setState(false);
  XMapWindow(windowManager, xWindow);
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

// Keys pressed on the X server's keyboard (XTest) reach the focused window as
// the desktop's key messages with virtual-key codes, from the moment the X
// server gives the show's fullscreen window the focus; Alt+F4 asks it to
// close.
TEST_F(SdlWindowTest, KeysFromTheKeyboardArriveAsKeyMessages) {
  Display* keyboard = XOpenDisplay(nullptr);
  ASSERT_NE(keyboard, nullptr);
  // The show's fullscreen window, in the screen's own mode.
  const int width = DisplayWidth(keyboard, DefaultScreen(keyboard));
  const int height = DisplayHeight(keyboard, DefaultScreen(keyboard));
  plat::DisplayMode mode;
  mode.dmSize = sizeof(mode);
  mode.dmFields = plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT | plat::DM_BITSPERPEL;
  mode.dmPelsWidth = static_cast<std::uint32_t>(width);
  mode.dmPelsHeight = static_cast<std::uint32_t>(height);
  mode.dmBitsPerPel = 32;
  ASSERT_EQ(plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  ASSERT_NE(MakeWindow(width, height, plat::WS_POPUP), nullptr);
  plat::ShowWindow(window_, plat::SW_SHOW);
  plat::SetForegroundWindow(window_);
  plat::SetFocus(window_);
  const Window xWindow = XWindowOf(window_);
  Window focus = 0;
  int revert = 0;
  for (int i = 0; i < 1000 && focus != xWindow; ++i) {
    XGetInputFocus(keyboard, &focus, &revert);
    if (focus != xWindow) SDL_Delay(10);
  }
  ASSERT_EQ(focus, xWindow) << "the X server never gave the window the focus";
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(keyboard, &eventBase, &errorBase, &major, &minor));
  auto press = [&](KeySym key, bool down) {
    XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, key), down ? True : False, CurrentTime);
    XFlush(keyboard);
  };
  const struct {
    KeySym key;
    int virtualKey;
  } keys[] = {{XK_Escape, plat::VK_ESCAPE}, {XK_Return, plat::VK_RETURN}, {XK_a, 'A'}, {XK_F1, plat::VK_F1}};
  for (const auto& k : keys) {
    const std::size_t before = g_seen.size();
    press(k.key, true);
    // The press itself (bit 30 clear: the key was up before), not the
    // keyboard's repeat of a held key.
    EXPECT_TRUE(PumpUntil([&] {
      for (std::size_t i = before; i < g_seen.size(); ++i)
        if (g_seen[i].message == plat::WM_KEYDOWN && g_seen[i].wParam == static_cast<plat::WParam>(k.virtualKey))
          return (g_seen[i].lParam & (1 << 30)) == 0;
      return false;
    })) << "no WM_KEYDOWN " << k.virtualKey << " for the press";
    press(k.key, false);
    EXPECT_TRUE(PumpUntil([&] { return SawSince(before, plat::WM_KEYUP, k.virtualKey); }))
        << "no WM_KEYUP " << k.virtualKey;
  }

  press(XK_Alt_L, true);
  press(XK_F4, true);
  press(XK_F4, false);
  press(XK_Alt_L, false);
  EXPECT_TRUE(PumpUntil([&] { return quitSeen_; })) << "Alt+F4 did not close the window";
  EXPECT_TRUE(SawMessage(plat::WM_SYSKEYDOWN));
  EXPECT_TRUE(SawMessage(plat::WM_CLOSE));
  XCloseDisplay(keyboard);
  plat::ChangeDisplaySettings(nullptr, 0);
}

// The window manager's close box: a WM_DELETE_WINDOW client message, which
// the window gets as WM_CLOSE. Focus taken away without minimising (another
// window or the desktop gets it) makes the window inactive, not minimised;
// focus given back makes it active again.
TEST_F(SdlWindowTest, TheWindowManagersCloseAndFocusArriveAsTheDesktopsMessages) {
  ASSERT_NE(MakeWindow(64, 64, plat::WS_OVERLAPPEDWINDOW), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowFocused());
  const Window xWindow = XWindowOf(window_);
  Display* windowManager = XOpenDisplay(nullptr);
  ASSERT_NE(windowManager, nullptr);

  std::size_t before = g_seen.size();
  XSetInputFocus(windowManager, DefaultRootWindow(windowManager), RevertToPointerRoot, CurrentTime);
  XFlush(windowManager);
  EXPECT_TRUE(PumpUntil([&] { return SawSince(before, plat::WM_ACTIVATE, plat::MakeWParam(plat::WA_INACTIVE, 0)); }))
      << "no WM_ACTIVATE WA_INACTIVE without the minimised flag";
  for (std::size_t i = before; i < g_seen.size(); ++i) {
    if (g_seen[i].message == plat::WM_ACTIVATE) {
      EXPECT_EQ(plat::HighWord(g_seen[i].wParam), 0) << "reported minimised";
    }
    EXPECT_FALSE(g_seen[i].message == plat::WM_SIZE && g_seen[i].lParam == 0) << "reported a zero size";
  }
  before = g_seen.size();
  XSetInputFocus(windowManager, xWindow, RevertToPointerRoot, CurrentTime);
  XFlush(windowManager);
  EXPECT_TRUE(PumpUntil([&] { return SawSince(before, plat::WM_ACTIVATE, plat::MakeWParam(plat::WA_ACTIVE, 0)); }))
      << "no WM_ACTIVATE WA_ACTIVE when the focus came back";

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xWindow;
  event.xclient.message_type = XInternAtom(windowManager, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(windowManager, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(XSendEvent(windowManager, xWindow, False, NoEventMask, &event), 0);
  XFlush(windowManager);
  EXPECT_TRUE(PumpUntil([&] { return quitSeen_; })) << "the close request did not close the window";
  EXPECT_TRUE(SawMessage(plat::WM_CLOSE));
  XCloseDisplay(windowManager);
}

TEST_F(SdlWindowTest, AFocusedWindowThatTurnsTheScreenSaverAwayKeepsItAway) {
  for (bool turnAway : {true, false}) {
    g_turnScreenSaverAway = turnAway;
    g_seen.clear();
    ASSERT_NE(MakeWindow(64, 64, plat::WS_OVERLAPPEDWINDOW), nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowFocused());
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
