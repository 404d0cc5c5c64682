// window_driver.h - what a backend that stands in for a window system gives the
// window manager and the dialog manager of common/, and what it tells them.
//
// The managers keep the desktop's rules once (the window table, DefWindowProc,
// the message calls and timers, activation and focus and the order of their
// messages, key messages, device contexts and pixel formats, the dialog's
// controls, tab stops, groups and default button); a driver only makes its
// own surfaces do what the rules decided, and turns its native events into
// the calls at the end of this file. Every call a driver leaves null has a
// default: nothing to do, or the answer a surface without a system gives.
//
// Each backend defines Driver() once (sdl/, web/, virtual/). Calls are made
// on the program's thread only.
// Depends on window_object.h.
#pragma once

#include <cstdint>

#include "platform/common/window_object.h"

namespace plat {

// A dialog's font measured: the average width of the letters and the line
// height, in pixels; dialog units are quarters and eighths of them.
struct DialogBaseUnits {
  int x = 4;
  int y = 8;
};

struct WindowDriver {
  // ----------------------------------------------------------- surfaces ---
  // A native surface for a new top-level window (its frame, client rectangle,
  // styles and fullscreen flag are set); false when none can be made.
  bool (*createSurface)(WindowHandle window) = nullptr;
  void (*destroySurface)(WindowHandle window) = nullptr;
  // SW_HIDE, SW_SHOW..., SW_MINIMIZE, SW_RESTORE as ShowWindow got it.
  // True when showing the surface gave it the keyboard focus at once (the
  // manager then activates it); false when the system reports that later.
  bool (*showSurface)(WindowHandle window, int command) = nullptr;
  void (*raiseSurface)(WindowHandle window) = nullptr;
  void (*focusSurface)(WindowHandle window) = nullptr;
  // The client area as the system has it now, screen coordinates; false
  // (the default) to take the rectangle the window was made with.
  bool (*surfaceClientRect)(WindowHandle window, Rect* client) = nullptr;
  // The display back in the desktop's own mode: the fullscreen window leaves it.
  void (*leaveFullscreen)(WindowHandle window) = nullptr;

  // ------------------------------------------------------ display modes ---
  // Whether the display lists `mode` (its dmFields say what counts):
  // DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_BADMODE, or DISP_CHANGE_FAILED when
  // there is no display to ask. Default: listed.
  long (*testDisplayMode)(const DisplayMode& mode) = nullptr;
  // The display switched to `mode` now (CDS_FULLSCREEN); null: back to the
  // desktop's own mode. False when the switch cannot be made. Default: done.
  bool (*switchDisplayMode)(const DisplayMode* mode) = nullptr;
  void (*showPointer)(bool show) = nullptr;
  // The screen saver and power saving held off (true) or let be (false).
  void (*holdScreenAwake)(bool hold) = nullptr;

  // ------------------------------------------------------ time and input ---
  // Milliseconds, the tick count of GetTickCount, timers and messages.
  std::uint32_t (*tickCount)() = nullptr;
  // Turns the native events waiting into the calls below; PeekMessage runs it.
  void (*pumpEvents)() = nullptr;

  // ------------------------------------------------------- pixel formats ---
  // The format number offered for an acceptable descriptor. Default: 2 for
  // 16 bits of colour or less, 1 above.
  int (*choosePixelFormat)(const PixelFormatDescriptor& descriptor) = nullptr;
  // Whether the window's surface can take the format (it may be made again
  // under it). Default: yes.
  bool (*applyPixelFormat)(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) = nullptr;
};

// The backend's driver; its calls may be null.
const WindowDriver& Driver();

// ------------------------------------------ what a driver tells the manager ---
namespace wm {

// The close box (or its like): WM_SYSCOMMAND SC_CLOSE posted.
void SurfaceClosed(WindowHandle window);
// Nothing of the window is shown any longer (minimised, the page hidden), or
// it is shown again: the activation and WM_SIZE messages, posted.
void SurfaceMinimised(WindowHandle window);
void SurfaceRestored(WindowHandle window);
void SurfaceResized(WindowHandle window);
// The window system gave the window the focus, or took it away (`minimised`
// when that is why).
void FocusGained(WindowHandle window);
void FocusLost(WindowHandle window, bool minimised);
// A key pressed or let go, as a virtual-key code; `scanCode` goes into the
// message's lParam as the desktop's keyboard gives it.
void KeyPressed(WindowHandle window, int virtualKey, bool down, bool repeat, bool alt, int scanCode = 0);

}  // namespace wm
}  // namespace plat
