// win32_gl.cpp - device contexts, pixel formats, WGL rendering contexts and
// buffer swaps: the system's own (opengl32 and gdi32).
//
// A context made current asks for one display refresh per swap
// (WGL_EXT_swap_control, where the driver offers it), so frames follow the
// display as a synced swap makes them.
#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

namespace {

PIXELFORMATDESCRIPTOR ToSystem(const PixelFormatDescriptor& d) {
  PIXELFORMATDESCRIPTOR p{};
  p.nSize = sizeof p;
  p.nVersion = d.nVersion;
  p.dwFlags = d.dwFlags;
  p.iPixelType = d.iPixelType;
  p.cColorBits = d.cColorBits;
  p.cRedBits = d.cRedBits;
  p.cRedShift = d.cRedShift;
  p.cGreenBits = d.cGreenBits;
  p.cGreenShift = d.cGreenShift;
  p.cBlueBits = d.cBlueBits;
  p.cBlueShift = d.cBlueShift;
  p.cAlphaBits = d.cAlphaBits;
  p.cAlphaShift = d.cAlphaShift;
  p.cAccumBits = d.cAccumBits;
  p.cAccumRedBits = d.cAccumRedBits;
  p.cAccumGreenBits = d.cAccumGreenBits;
  p.cAccumBlueBits = d.cAccumBlueBits;
  p.cAccumAlphaBits = d.cAccumAlphaBits;
  p.cDepthBits = d.cDepthBits;
  p.cStencilBits = d.cStencilBits;
  p.cAuxBuffers = d.cAuxBuffers;
  p.iLayerType = d.iLayerType;
  p.bReserved = d.bReserved;
  p.dwLayerMask = d.dwLayerMask;
  p.dwVisibleMask = d.dwVisibleMask;
  p.dwDamageMask = d.dwDamageMask;
  return p;
}

using SwapIntervalFunction = BOOL(WINAPI*)(int interval);

// Whether the driver took an interval of one refresh per swap.
bool AskForOneRefreshPerSwap() {
  const PROC proc = ::wglGetProcAddress("wglSwapIntervalEXT");
  if (proc == nullptr) return false;
  const auto swapInterval = reinterpret_cast<SwapIntervalFunction>(reinterpret_cast<void (*)()>(proc));
  return swapInterval(1) != FALSE;
}

}  // namespace

DeviceContext GetDC(WindowHandle window) { return Ours(::GetDC(Sys(window))); }

int ReleaseDC(WindowHandle window, DeviceContext dc) { return ::ReleaseDC(Sys(window), Sys(dc)); }

int ChoosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (descriptor == nullptr) return 0;
  const PIXELFORMATDESCRIPTOR p = ToSystem(*descriptor);
  return ::ChoosePixelFormat(Sys(dc), &p);
}

bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (descriptor == nullptr) return false;
  const PIXELFORMATDESCRIPTOR p = ToSystem(*descriptor);
  return ::SetPixelFormat(Sys(dc), format, &p) != 0;
}

RenderContext CreateGLContext(DeviceContext dc) { return Ours(::wglCreateContext(Sys(dc))); }

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (::wglMakeCurrent(Sys(dc), Sys(rc)) == 0) return false;
  if (rc != nullptr) AskForOneRefreshPerSwap();
  return true;
}

bool DeleteGLContext(RenderContext rc) { return ::wglDeleteContext(Sys(rc)) != 0; }

bool SwapBuffers(DeviceContext dc) { return ::SwapBuffers(Sys(dc)) != 0; }

}  // namespace plat
