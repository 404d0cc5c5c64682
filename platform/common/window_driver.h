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
// Each backend (sdl/, web/, virtual/) defines FillDriver and the direct calls
// of namespace driver once: the two that may wait, and the sound device's
// where it has one. Calls are made on the program's thread only (the sound
// device pulls the mix from its own).
// Depends on window_object.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/common/window_object.h"

namespace plat {

// A dialog's font measured: the average width of the letters and the line
// height, in pixels; dialog units are quarters and eighths of them.
struct DialogBaseUnits {
  int x = 4;
  int y = 8;
};

// A driver's dialogs (the dialog manager's rules are common/dialog_manager.cpp's).
struct DialogDriver {
  // The dialog's font (the template's face, null for none, and point size)
  // measured, its native window made as the measure needs; false when no
  // dialog can be shown. Default: 4 x 8, so pixels are dialog units.
  bool (*measureFont)(WindowHandle dialog, const char* face, int pointSize, DialogBaseUnits* units) = nullptr;
  // The native dialog of dialog->client's size (pixels) and its controls
  // (dialog->controls, in template order, each at its client rectangle in
  // the dialog's pixels, with its styles, enabled and visible flags), made;
  // `defaultButton` (or null) is drawn as the one Enter presses.
  void (*create)(WindowHandle dialog, WindowHandle defaultButton) = nullptr;
  // Shown at x, y (pixels), moved as little as needed to stay whole on the
  // screen, the keyboard focus on `focus` (null: on no control).
  void (*show)(WindowHandle dialog, int x, int y, WindowHandle focus) = nullptr;
  void (*destroy)(WindowHandle dialog) = nullptr;
  // A control drawn as the manager has it now: its check mark, enabled or not.
  void (*updateControl)(WindowHandle control) = nullptr;
  void (*focusControl)(WindowHandle control) = nullptr;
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

  // ------------------------------------------------------------ desktop ---
  void (*showPointer)(bool show) = nullptr;
  // The screen saver and power saving held off (true) or let be (false).
  void (*holdScreenAwake)(bool hold) = nullptr;

  // ------------------------------------------------------ time and input ---
  // Milliseconds, the tick count of GetTickCount, timers and messages.
  // Default: the system's monotonic clock (CLOCK_MONOTONIC; in the browser,
  // performance.now).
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

  // ------------------------------------------------------------- dialogs ---
  // A dialog of this template was asked for (before anything is checked).
  void (*dialogRequested)(int resourceId) = nullptr;
  // The dialogs' surface and input; null: none.
  const DialogDriver* dialogs = nullptr;
};

// The backend's driver, filled once on first use by the backend's
// FillDriver; the calls it leaves null keep their defaults.
void FillDriver(WindowDriver& driver);
const WindowDriver& Driver();

// The two calls that may wait for the system (the browser takes its turn
// there, through ASYNCIFY, which follows direct calls only): every driver
// defines them as functions of its own.
namespace driver {
// Whether the display lists `mode` (its dmFields say what counts) and, when
// `set` (CDS_FULLSCREEN), the display switched to it now; null: back to the
// desktop's own mode. DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_BADMODE (not
// listed), or DISP_CHANGE_FAILED (no display to ask, or the switch failed).
long ChangeDisplayMode(const DisplayMode* mode, bool set);
// Waits for the user and turns what they did into the dlg:: calls below;
// false when nothing more can come.
bool RunDialog(WindowHandle dialog);

// The sound device of a backend that plays through one of its own (sdl/,
// web/: common/audio_handles.cpp is built for them alone, and each has all
// three). The output device opened (-1: the default one; n: the n-th),
// paused, at 44100 Hz stereo float, pulling audio::MixOutput; false when
// there is none.
bool OpenSound(int device);
void StartSound();
// Closed: nothing pulls the mix after this returns.
void CloseSound();
}  // namespace driver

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

// ------------------------------------------ what the sound device pulls ---
namespace audio {

// `count` interleaved stereo frames of every playing channel mixed into
// `frames`; false (and nothing written) while no device is open.
bool MixOutput(float* frames, std::size_t count);

}  // namespace audio

// ---------------------------------- what a driver tells the dialog manager ---
namespace dlg {

// Whether the dialog still runs its modal loop (not ended, no quit posted).
bool Running(WindowHandle dialog);
// A click on a control, by the user: false when it cannot be clicked (the
// dialog ended, the control hidden, disabled, a frame or a label). An
// automatic check box turns its mark over, an automatic radio button takes
// the mark from the others of its group; then the procedure hears of it.
bool Clicked(WindowHandle control);
// The keys the dialog manager handles, with Shift or not (drivers pass on
// Tab and the arrows only without other modifiers), and the control that had
// the keyboard focus when the key was pressed (null: none).
enum class Key { Enter, Escape, Tab, Back, Forward };
void KeyPressed(WindowHandle dialog, Key key, bool shift, WindowHandle focus);
// The dialog's control of this id, or null.
WindowHandle Control(WindowHandle dialog, int id);
// The close box: WM_CLOSE to the procedure; when it does not handle it, as Escape.
void CloseBox(WindowHandle dialog);

}  // namespace dlg
}  // namespace plat
