// win32_gl.cpp - device contexts, pixel formats, WGL rendering contexts and
// buffer swaps: the system's own (opengl32 and gdi32).
//
// A context made current asks for one display refresh per swap
// (WGL_EXT_swap_control, where the driver offers it), so frames follow the
// display as a synced swap makes them; where the driver does not sync them
// (the interval refused, or swaps clearly faster than the display mode's
// refresh), the shared pacer (common/frame_pacer.h) waits for a virtual
// vertical blank after each swap instead. While it may wait, the system's
// timer resolution is raised to 1 ms, so a wait ends when it should rather
// than at the next 15.6 ms scheduler tick.
#include "platform/common/frame_pacer.h"
#include "platform/win32/win32_internal.h"

// After the system headers it builds on.
#include <mmsystem.h>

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

// One context is current at a time, and the pace belongs to it.
FramePacer& Pacer() {
  static FramePacer pacer;
  return pacer;
}

bool g_fineTimer = false;

void StartPacing(int refreshHz, bool synced) {
  if (!g_fineTimer) g_fineTimer = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  Pacer().Start(refreshHz, synced);
}

void StopPacing() {
  Pacer().Stop();
  if (g_fineTimer) ::timeEndPeriod(1);
  g_fineTimer = false;
}

// The refresh rate of the display mode in force; 0 when the driver leaves it
// to the hardware (the system reports 0 or 1 then).
int CurrentRefreshRate() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (::EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) == 0) return 0;
  return mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;
}

// Whether a swap on this device context shows the driver's pace: not while
// its window is hidden or minimised.
bool OnScreen(HDC dc) {
  HWND window = ::WindowFromDC(dc);
  return window != nullptr && ::IsWindowVisible(window) != 0 && ::IsIconic(window) == 0;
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
  if (rc == nullptr) StopPacing();
  if (::wglMakeCurrent(Sys(dc), Sys(rc)) == 0) return false;
  if (rc != nullptr) StartPacing(CurrentRefreshRate(), AskForOneRefreshPerSwap());
  return true;
}

bool DeleteGLContext(RenderContext rc) {
  if (rc != nullptr && ::wglGetCurrentContext() == Sys(rc)) StopPacing();
  return ::wglDeleteContext(Sys(rc)) != 0;
}

bool SwapBuffers(DeviceContext dc) {
  if (::SwapBuffers(Sys(dc)) == 0) return false;
  if (::wglGetCurrentDC() == Sys(dc)) Pacer().AfterSwap(OnScreen(Sys(dc)));
  return true;
}

}  // namespace plat
