// The real backend's display-mode switch on a real (virtual) X display that can
// switch: the test gives the server's output an 800 x 600 and a 640 x 480 mode
// (XRandR) before the backend first looks. A switch that succeeds is in force
// when ChangeDisplaySettings returns and stays so through the show window's
// set-up; one the server refuses is reported and leaves the display as it was.
// The display's state is read through the test's own X connection, not SDL.
#include <gtest/gtest.h>
// After gtest: the X headers define macros such as None that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

Display* g_x = nullptr;  // the test's own connection; the modes it adds live as long
RRMode g_mode800 = 0;
RRMode g_mode640 = 0;
RROutput g_output = 0;

RRMode AddMode(int width, int height) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(g_x, DefaultRootWindow(g_x));
  XRRModeInfo info;
  std::memset(&info, 0, sizeof(info));
  std::string name = std::to_string(width) + "x" + std::to_string(height) + "-test";
  info.width = static_cast<unsigned>(width);
  info.height = static_cast<unsigned>(height);
  info.hTotal = info.width + 160;
  info.vTotal = info.height + 30;
  info.dotClock = static_cast<unsigned long>(info.hTotal) * info.vTotal * 60;
  info.name = name.data();
  info.nameLength = static_cast<unsigned>(name.size());
  const RRMode mode = XRRCreateMode(g_x, DefaultRootWindow(g_x), &info);
  g_output = resources->outputs[0];
  XRRAddOutputMode(g_x, g_output, mode);
  XSync(g_x, False);
  XRRFreeScreenResources(resources);
  return mode;
}

class SwitchableDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) return;
    g_x = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    if (g_x == nullptr || !XRRQueryExtension(g_x, &event, &error)) return;
    g_mode800 = AddMode(800, 600);
    g_mode640 = AddMode(640, 480);
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SwitchableDisplay);

// What the screen's first output controller shows, as "WIDTHxHEIGHT", or "off".
std::string ScreenShows() {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(g_x, DefaultRootWindow(g_x));
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(g_x, resources, resources->crtcs[0]);
  const std::string shows =
      crtc->mode == 0 ? std::string("off") : std::to_string(crtc->width) + "x" + std::to_string(crtc->height);
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
  return shows;
}

plat::DisplayMode Mode(std::uint32_t width, std::uint32_t height) {
  plat::DisplayMode mode;
  mode.dmSize = sizeof(mode);
  mode.dmFields = plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT | plat::DM_BITSPERPEL;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmBitsPerPel = 32;
  return mode;
}

plat::LResult PlainProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

class DisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (g_x == nullptr || g_mode800 == 0) GTEST_SKIP() << "needs an X display with XRandR";
    plat::WindowClass windowClass;
    windowClass.style = plat::CS_OWNDC;
    windowClass.windowProc = PlainProc;
    windowClass.instance = plat::GetModuleHandle(nullptr);
    windowClass.className = "ModeTest";
    ASSERT_NE(plat::RegisterClass(&windowClass), 0);
  }
  void TearDown() override {
    plat::ChangeDisplaySettings(nullptr, 0);
    if (window_ != nullptr) plat::DestroyWindow(window_);
    plat::UnregisterClass("ModeTest", plat::GetModuleHandle(nullptr));
  }

  // The show window's way: a frameless window covering the mode.
  plat::WindowHandle MakeFullscreenWindow(int width, int height) {
    const std::uint32_t style = plat::WS_POPUP | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN;
    plat::Rect rect{0, 0, width, height};
    plat::AdjustWindowRectEx(&rect, plat::WS_POPUP, false, plat::WS_EX_APPWINDOW);
    window_ = plat::CreateWindowEx(plat::WS_EX_APPWINDOW, "ModeTest", "mode test", style, 0, 0,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                   plat::GetModuleHandle(nullptr), nullptr);
    return window_;
  }

  plat::WindowHandle window_ = nullptr;
};

TEST_F(DisplayModeTest, ASwitchIsInForceWhenItReturnsAndThroughTheWindowsSetUp) {
  const std::string own = ScreenShows();
  ASSERT_EQ(own, "1024x768");
  const plat::DisplayMode mode = Mode(800, 600);
  ASSERT_EQ(plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ScreenShows(), "800x600");

  // A 16-bit pixel format remakes the window under other GL attributes; the
  // display keeps the mode meanwhile.
  ASSERT_NE(MakeFullscreenWindow(800, 600), nullptr);
  plat::DeviceContext dc = plat::GetDC(window_);
  plat::PixelFormatDescriptor d;
  d.nSize = sizeof(d);
  d.nVersion = 1;
  d.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL | plat::PFD_DOUBLEBUFFER;
  d.iPixelType = plat::PFD_TYPE_RGBA;
  d.cColorBits = 16;
  d.cDepthBits = 16;
  d.cStencilBits = 1;
  ASSERT_TRUE(plat::SetPixelFormat(dc, plat::ChoosePixelFormat(dc, &d), &d));
  EXPECT_EQ(ScreenShows(), "800x600");
  plat::RenderContext rc = plat::CreateGLContext(dc);
  ASSERT_NE(rc, nullptr);
  ASSERT_TRUE(plat::MakeGLContextCurrent(dc, rc));
  plat::ShowWindow(window_, plat::SW_SHOW);
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(plat::SwapBuffers(dc));
  EXPECT_EQ(ScreenShows(), "800x600");

  EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ScreenShows(), own);
  plat::MakeGLContextCurrent(nullptr, nullptr);
  plat::DeleteGLContext(rc);
}

TEST_F(DisplayModeTest, ASwitchTheServerRefusesIsReportedAndLeavesTheDisplayAsItWas) {
  const std::string own = ScreenShows();
  // The backend has seen the display's list (this mode is on no list)...
  const plat::DisplayMode unknown = Mode(333, 222);
  EXPECT_EQ(plat::ChangeDisplaySettings(&unknown, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_BADMODE);
  // ...and then the output stops offering 640 x 480, as when a monitor is
  // changed: the switch fails inside the server.
  XRRDeleteOutputMode(g_x, g_output, g_mode640);
  XSync(g_x, False);
  const plat::DisplayMode mode = Mode(640, 480);
  testing::internal::CaptureStderr();
  const long result = plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(result, plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ScreenShows(), own) << said;
  // No window holds a mode: the show's frameless window is an ordinary one.
  ASSERT_NE(MakeFullscreenWindow(640, 480), nullptr);
  plat::ShowWindow(window_, plat::SW_SHOW);
  EXPECT_EQ(ScreenShows(), own);
  plat::DestroyWindow(window_);
  window_ = nullptr;

  // A mode the server still has switches as before.
  const plat::DisplayMode good = Mode(800, 600);
  EXPECT_EQ(plat::ChangeDisplaySettings(&good, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ScreenShows(), "800x600");
  EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ScreenShows(), own);
}

}  // namespace
