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
#include <utility>
#include <string>
#include <vector>

#include "platform/common/call_watch.h"
#include "platform/common/offscreen_gl.h"
#include "platform/common/window_object.h"
#include "platform/platform.h"

namespace plat {

struct RenderContextObject {
  DeviceContext dc = nullptr;  // the context last made current with it
  std::unique_ptr<OffscreenGL> gl;
};

}  // namespace plat

namespace plat::virt {

// ------------------------------------------------ hooks each backend defines ---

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

// A call of a shared platform function, seen by the call watcher a backend
// sets (call_watch.h): true when the call must fail. `format` gives the
// arguments as recorded and runs only when a watcher is set.
template <typename Format>
bool Call(const char* name, Format&& format) {
  return common::CallFails(name, std::forward<Format>(format));
}
inline bool Call(const char* name) {
  return common::CallFails(name, [] { return std::string(); });
}

using common::Hex;
using common::Join;
using common::Quote;

// ------------------------------------------------------------------- state ---

using wm::AdoptWindow;
using wm::AllWindows;
using wm::Alive;
using wm::CurrentDisplayMode;
using wm::CursorCount;
using wm::Queue;
using wm::ResetWindows;

// ------------------------------------------------------------ dialog user ---

// The driver's dialog calls (virtual_dialog.cpp): the user taken when a
// dialog is asked for, and let act once it is up.
void DialogRequested(int resourceId);
bool RunDialog(WindowHandle dialog);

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
