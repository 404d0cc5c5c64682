// win32_internal.h - shared by the files of the Windows backend only; the one
// place where this program's platform names meet the system's.
//
// The backend (platform/win32/) targets 32-bit Windows, built with mingw-w64
// for i686, and is every service of platform.h done by the system itself:
// windows, the message queue and its timer, the dialog from the program's
// dialog resource, message boxes, display modes, WGL, the OLE picture loader,
// wglUseFontOutlines, waveOut. Limitations: ANSI calls only (file names in the
// system's ANSI code page); one GL context at a time is paced; a timer
// callback is refused (ticks come as WM_TIMER). Depends on user32, gdi32,
// opengl32, ole32, oleaut32, winmm, and on common/ for the audio decoders
// (libopenmpt, libsndfile) and the frame pacer.
//
// platform.h is read first, so its names and records are declared before the
// system headers define their macros. After that, inside the backend, the
// system's spellings rule: its constants are its own macros (with the same
// values as platform.h's), and its calls are written with their explicit
// ANSI names and the global scope (::CreateWindowExA). The few function-name
// macros that would rename the platform.h functions defined here are undone
// below. Nothing outside platform/win32/ includes this file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The build defines these for the GL headers in the program's own files
// (cmake/windows-dependencies.cmake); here the system headers define them.
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <GL/gl.h>

// The system headers map these names to their ANSI or wide forms; the backend
// defines platform.h's functions of the same names and calls the system's
// by their explicit names.
#undef GetModuleHandle
#undef RegisterClass
#undef UnregisterClass
#undef CreateWindowEx
#undef DefWindowProc
#undef PeekMessage
#undef DispatchMessage
#undef PostMessage
#undef MessageBox
#undef DialogBoxParam
#undef ChangeDisplaySettings
#undef GetCurrentDirectory
#undef CreateFont

namespace plat::win32 {

// Handles: the system's own, seen by the program as platform.h's opaque types.
// (A cursor handle is the system's icon handle type: see SysCursor below.)
inline HWND Sys(WindowHandle h) { return reinterpret_cast<HWND>(h); }
inline HDC Sys(DeviceContext h) { return reinterpret_cast<HDC>(h); }
inline HGLRC Sys(RenderContext h) { return reinterpret_cast<HGLRC>(h); }
inline HGDIOBJ Sys(GdiHandle h) { return reinterpret_cast<HGDIOBJ>(h); }
inline HINSTANCE Sys(InstanceHandle h) { return reinterpret_cast<HINSTANCE>(h); }
inline HICON Sys(IconHandle h) { return reinterpret_cast<HICON>(h); }
inline HBRUSH Sys(BrushHandle h) { return reinterpret_cast<HBRUSH>(h); }

inline WindowHandle Ours(HWND h) { return reinterpret_cast<WindowHandle>(h); }
inline DeviceContext Ours(HDC h) { return reinterpret_cast<DeviceContext>(h); }
inline RenderContext Ours(HGLRC h) { return reinterpret_cast<RenderContext>(h); }
inline GdiHandle Ours(HGDIOBJ h) { return reinterpret_cast<GdiHandle>(h); }
inline InstanceHandle Ours(HINSTANCE h) { return reinterpret_cast<InstanceHandle>(h); }
inline IconHandle Ours(HICON h) { return reinterpret_cast<IconHandle>(h); }

inline HCURSOR SysCursor(CursorHandle h) { return reinterpret_cast<HCURSOR>(h); }
inline CursorHandle OursCursor(HCURSOR h) { return reinterpret_cast<CursorHandle>(h); }

inline RECT Sys(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline Rect Ours(const RECT& r) {
  Rect out;
  out.left = r.left;
  out.top = r.top;
  out.right = r.right;
  out.bottom = r.bottom;
  return out;
}

// The window procedure a registered class of this program was given
// (win32_windows.cpp); null for windows of other classes.
WindowProc ClassWindowProc(HWND window);

}  // namespace plat::win32
