// offscreen_gl.cpp - the tests' GL context on Windows: a hidden window of the
// chosen size with a double-buffered RGBA pixel format (16-bit depth, 8-bit
// stencil) and a WGL context drawing into its back buffer, which ReadPixels
// reads. The window is never shown.
#include "platform/common/offscreen_gl.h"


#include "platform/win32/win32_internal.h"

namespace plat {

namespace {

// Create acquires a window, its device context, a pixel format and a GL context in that order,
// since each needs the one before, and Destroy gives them up in reverse. The members display_,
// surface_ and context_ hold the handles, null meaning nothing is held. When Create returns false,
// error_ holds the reason.
constexpr const char* kClassName = "PeloramaOffscreenGL";

bool RegisterOffscreenClass() {
  // The static runs the registration once per process, because a second registration of the same
  // name would fail. A failure is remembered too: later calls return false without trying again.
  static const bool registered = [] {
    WNDCLASSA c{};
    // Each window keeps a private device context, so the one stored in surface_ can stay in use
    // for as long as the window lives.
    c.style = CS_OWNDC;
    c.lpfnWndProc = ::DefWindowProcA;
    c.hInstance = ::GetModuleHandleA(nullptr);
    c.lpszClassName = kClassName;
    return ::RegisterClassA(&c) != 0;
  }();
  return registered;
}

}  // namespace

OffscreenGL::~OffscreenGL() { Destroy(); }

bool OffscreenGL::Create(int width, int height) {
  // A repeated Create starts from nothing, so the earlier window and context do not leak.
  Destroy();
  if (!RegisterOffscreenClass()) {
    error_ = "window class not registered";
    return false;
  }
  RECT frame{0, 0, width, height};
  ::AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0);
  HWND window = ::CreateWindowExA(0, kClassName, "offscreen", WS_POPUP, 0, 0, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    error_ = "window not created";
    return false;
  }
  // Stored at once, so that Destroy can release the window if a later step fails.
  display_ = window;
  HDC dc = ::GetDC(window);
  surface_ = dc;
  PIXELFORMATDESCRIPTOR p{};
  p.nSize = sizeof p;
  p.nVersion = 1;
  p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  p.iPixelType = PFD_TYPE_RGBA;
  p.cColorBits = 32;
  p.cDepthBits = 16;
  p.cStencilBits = 8;
  p.iLayerType = PFD_MAIN_PLANE;
  const int format = ::ChoosePixelFormat(dc, &p);
  // The pixel format has to be set before wglCreateContext, and a window's format can be set only
  // once.
  if (format == 0 || ::SetPixelFormat(dc, format, &p) == 0) {
    error_ = "no pixel format";
    Destroy();
    return false;
  }
  HGLRC context = ::wglCreateContext(dc);
  if (context == nullptr) {
    error_ = "wglCreateContext failed";
    Destroy();
    return false;
  }
  context_ = context;
  width_ = width;
  height_ = height;
  if (!MakeCurrent()) return false;
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  return true;
}

bool OffscreenGL::MakeCurrent() {
  if (context_ == nullptr) return false;
  if (::wglMakeCurrent(static_cast<HDC>(surface_), static_cast<HGLRC>(context_)) == 0) {
    error_ = "wglMakeCurrent failed";
    return false;
  }
  return true;
}

void OffscreenGL::ReleaseCurrent() { ::wglMakeCurrent(nullptr, nullptr); }

void OffscreenGL::Destroy() {
  if (context_ != nullptr) {
    // A context that is current here is released before it is deleted. The device context then
    // goes back while its window still exists.
    if (::wglGetCurrentContext() == static_cast<HGLRC>(context_)) ReleaseCurrent();
    ::wglDeleteContext(static_cast<HGLRC>(context_));
  }
  if (surface_ != nullptr) ::ReleaseDC(static_cast<HWND>(display_), static_cast<HDC>(surface_));
  if (display_ != nullptr) ::DestroyWindow(static_cast<HWND>(display_));
  // Cleared handles make a second Destroy harmless, as when the destructor follows an explicit
  // call.
  context_ = nullptr;
  surface_ = nullptr;
  display_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace plat
