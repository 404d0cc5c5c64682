// virtual_window_system.h - the virtual window system shared by the scripted
// and the headless backends: windows with no window system behind them, a
// class registry, the message queue and timers on a virtual clock, device
// contexts, one pixel format, offscreen GL contexts of a window's client size,
// display modes, the cursor count, and modal dialogs built from the program's
// templates with the clicks of a check box or radio button.
//
// It does not record, fail, keep time, answer dialogs or present frames by
// itself: every backend that links it defines the hooks below. Message boxes,
// PostMessage and audio stay with each backend, since they differ.
// Depends on platform/common (message queue, offscreen GL, window frames).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/common/offscreen_gl.h"
#include "platform/platform.h"

namespace plat {

struct WindowObject {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect frame;   // screen coordinates
  Rect client;  // client area, screen coordinates
  bool visible = false;
  bool destroyed = false;
  bool enabled = true;
  WindowProc proc = nullptr;
  DeviceContext ownDC = nullptr;
  // Dialogs and their controls.
  bool isDialog = false;
  WindowHandle parent = nullptr;
  int controlId = 0;
  std::uint32_t check = BST_UNCHECKED;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
};

struct RenderContextObject {
  DeviceContext dc = nullptr;  // the context last made current with it
  std::unique_ptr<OffscreenGL> gl;
};

}  // namespace plat

namespace plat::virt {

// ------------------------------------------------ hooks each backend defines ---

// Whether calls are recorded at all. When not, Call formats nothing.
bool Recording();
// Records the call "name(args)"; true when the call must fail.
bool Record(const char* name, const std::string& args);
// The virtual tick count in milliseconds: GetTickCount, timers, messages.
std::uint32_t TickCount();
// Whether ChangeDisplaySettings can set `mode` (its dmFields say what counts).
bool DisplayModeAvailable(const DisplayMode& mode);
// Whether SetPixelFormat takes format number `format` (ChoosePixelFormat
// always offers 1).
bool PixelFormatAccepted(int format);
// SwapBuffers on a valid `dc`; `current` is the context made current last
// (null when none), whatever device context it was made current with.
void Present(DeviceContext dc, RenderContext current);
// What the "user" does in a modal dialog once WM_INITDIALOG has run and the
// dialog is still open. Taken at the start of every DialogBoxParam.
using DialogUser = std::function<void(WindowHandle dialog)>;
DialogUser TakeDialogUser(int resourceId);
// "scripted backend", "headless backend": for messages on standard error.
const char* BackendName();

// A call of a shared platform function. `format` gives the arguments as
// recorded and runs only when the backend records, so a backend that does not
// builds no strings.
template <typename Format>
bool Call(const char* name, Format&& format) {
  return Recording() && Record(name, format());
}
inline bool Call(const char* name) { return Recording() && Record(name, std::string()); }

// ------------------------------------------------- formatting of arguments ---

std::string Hex(std::uint64_t value);  // 0x1f
std::string Quote(const char* text);   // "text" or null

template <typename... Args>
std::string Join(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : ", ") << args, first = false), ...);
  return out.str();
}

// ------------------------------------------------------------------- state ---

MessageQueue& Queue();
// Keeps a window made anywhere in the backend with the others, so its handle
// stays valid (a destroyed window, not freed memory) until ResetWindows.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window);
// Every window made, in creation order, dialogs and controls included.
const std::vector<std::unique_ptr<WindowObject>>& AllWindows();
bool Alive(WindowHandle window);
// The mode set by the last successful ChangeDisplaySettings; dmSize 0 when
// the desktop's own mode is in force.
DisplayMode CurrentDisplayMode();
int CursorCount();
// Forgets every window (their handles are then invalid), class, device
// context, message and timer, the focus, the display mode and the cursor
// count. GL contexts are the program's to delete.
void ResetWindows();

// ------------------------------------------------------------ dialog user ---

// Whether the dialog still runs its modal loop.
bool DialogOpen(WindowHandle dialog);
// A mouse click on control `id`: false when the control cannot be clicked
// (dialog closed, control missing, hidden, disabled, a frame or a label).
// An automatic check box toggles; an automatic radio button checks itself and
// unchecks the others of its group; then the procedure gets WM_COMMAND.
bool Click(WindowHandle dialog, int id);
// Enter: the default push button (IDOK when none is marked) unless disabled.
void PressEnter(WindowHandle dialog);
// Escape: WM_COMMAND with IDCANCEL unless the IDCANCEL button is disabled.
void PressEscape(WindowHandle dialog);
// The close box: WM_CLOSE to the procedure; when not handled, as Escape.
void CloseBox(WindowHandle dialog);

}  // namespace plat::virt
