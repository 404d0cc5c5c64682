// window_object.h - the window manager's window: what every backend that
// stands in for a window system (sdl/, web/, virtual/) keeps of a top-level
// window, a dialog or a dialog's control, and the window table they all live
// in. The fields a driver keeps of its own surface (an SDL window, a GTK
// widget, a page element) come from its "native_window.h", found on the
// include path of the backend being built.
//
// Windows are kept after they are destroyed (marked so) until the table is
// reset, so a stale handle reaches a dead window instead of freed memory.
// Depends on platform.h and the driver's native_window.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native_window.h"
#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/platform.h"

namespace plat {

struct WindowObject : NativeWindow {
  enum class Kind { TopLevel, Dialog, Control };
  Kind kind = Kind::TopLevel;
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  WindowProc proc = nullptr;
  WindowHandle parent = nullptr;
  Rect frame;   // screen coordinates, as made
  Rect client;  // the client area, screen coordinates, as made
  bool visible = false;
  bool destroyed = false;
  bool enabled = true;
  bool focused = false;     // the window system says it is the active window
  bool fullscreen = false;  // shown in the display mode set with CDS_FULLSCREEN
  DeviceContext ownDC = nullptr;
  // Dialogs and their controls.
  int controlId = 0;
  std::uint32_t check = BST_UNCHECKED;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
};

namespace wm {

// The thread's one message queue.
MessageQueue& Queue();
// Keeps a new window in the table; its handle stays valid until ResetWindows.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window);
// Every window made, in creation order, dialogs and controls included.
const std::vector<std::unique_ptr<WindowObject>>& AllWindows();
// A window of the table, not destroyed.
bool Alive(WindowHandle window);
bool IsTopLevel(WindowHandle window);
// A window procedure's answer; 0 for a dead window or one without a procedure.
LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// Posts with the tick count as the message's time.
void Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// The client size as WM_SIZE gives it.
LParam ClientSizeParam(WindowHandle window);
// The window the keys go to: the one last given the focus or shown.
WindowHandle FocusWindow();
// The mode set by the last successful ChangeDisplaySettings with
// CDS_FULLSCREEN; dmSize 0 while the desktop's own mode is in force.
DisplayMode CurrentDisplayMode();
int CursorCount();
// Forgets every window (their handles are then invalid), class, device
// context, message and timer, the focus, the display mode and the cursor count.
void ResetWindows();

}  // namespace wm
}  // namespace plat
