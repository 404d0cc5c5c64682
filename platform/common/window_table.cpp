// window_table.cpp - the window manager's windows: classes, top-level windows
// made, shown, focused and destroyed with the messages the desktop sends on
// the way, their rectangles, the display mode and the cursor. What a surface
// looks like is the driver's (window_driver.h).
#include <algorithm>

#include "platform/common/call_watch.h"
#include "platform/common/window_driver.h"
#include "platform/common/window_frame.h"

namespace plat {

// Empty types: a handle to one of them only has to be a distinct address that is not null, and
// nothing is kept behind it.
struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace {

using common::CallFails;
using common::Hex;
using common::Join;
using common::Quote;

// The name is a copy of its own because windowClass.className still points at the caller's
// characters; lookups compare the copy.
struct ClassRecord {
  WindowClass windowClass;
  std::string name;
};

struct State {
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  MessageQueue queue;
  // The window the keys go to, kept apart from WindowObject::focused, which says what the window
  // system reported. It may point at a window that has died, so read it through wm::FocusWindow,
  // which checks.
  WindowHandle focus = nullptr;
  // The mode set with CDS_FULLSCREEN, in force until restored; the program's
  // first frameless window of its size is shown in it.
  bool modeChanged = false;
  DisplayMode mode;
  int cursorCount = 0;
};

// Made on first use and never deleted, so the windows and the queue can still be reached from
// destructors that run at program exit.
State& S() {
  static State* state = new State;
  return *state;
}

// The pointer leads into the classes vector: registering or unregistering a class may move the
// records, so don't hold it across either. Names are compared exactly, upper and lower case being
// different.
ClassRecord* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (ClassRecord& record : S().classes) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

// Alive comes first, so that `kind` is read only from an object the table still holds.
bool LiveTopLevel(WindowHandle window) { return wm::Alive(window) && window->kind == WindowObject::Kind::TopLevel; }

}  // namespace

// Implemented in window_messages.cpp.
namespace wm {
void AskAboutScreenSaver(WindowHandle window);
}

// Implemented in device_contexts.cpp.
namespace wm {
DeviceContext NewWindowDC(WindowHandle window);
void ForgetDeviceContexts();
}

// ------------------------------------------------------------------ table ---

const WindowDriver& Driver() {
  // Filled on first use, so that no static initialiser can find it empty.
  static const WindowDriver driver = [] {
    WindowDriver d;
    FillDriver(d);
    return d;
  }();
  return driver;
}

namespace wm {

MessageQueue& Queue() { return S().queue; }

// The handle is the object's own address. Growing the vector moves the unique_ptrs and not the
// windows, so handles given out earlier stay good.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window) {
  S().windows.push_back(std::move(window));
  return S().windows.back().get();
}

const std::vector<std::unique_ptr<WindowObject>>& AllWindows() { return S().windows; }

// Looks the address up and reads nothing through the handle itself, so a handle left over from
// before ResetWindows can be asked about without touching freed memory. Callers test this before
// they use any field.
bool Alive(WindowHandle window) {
  if (window == nullptr) return false;
  for (const auto& w : S().windows) {
    if (w.get() == window) return !w->destroyed;
  }
  return false;
}

bool IsTopLevel(WindowHandle window) { return LiveTopLevel(window); }

LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!Alive(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

// Width in the low word and height in the high one: 640 x 480 gives 0x01E00280. The size comes
// from GetClientRect, so it follows the surface where the driver can report it.
LParam ClientSizeParam(WindowHandle window) {
  Rect client;
  GetClientRect(window, &client);
  return MakeLParam(static_cast<std::uint16_t>(client.right), static_cast<std::uint16_t>(client.bottom));
}

WindowHandle FocusWindow() { return LiveTopLevel(S().focus) ? S().focus : nullptr; }

void SetFocusWindow(WindowHandle window) { S().focus = window; }

DisplayMode CurrentDisplayMode() { return S().modeChanged ? S().mode : DisplayMode(); }
int CursorCount() { return S().cursorCount; }

// Frees the objects at once and sends no WM_DESTROY, nor does it call destroySurface itself.
// Handles, class records and the focus must all go together, since the focus would otherwise point
// at freed memory.
void ResetWindows() {
  State& s = S();
  s.modeChanged = false;
  s.mode = DisplayMode();
  s.cursorCount = 0;
  s.classes.clear();
  for (auto& w : s.windows) w->destroyed = true;
  s.windows.clear();
  ForgetDeviceContexts();
  s.queue.Clear();
  s.focus = nullptr;
}

}  // namespace wm

// ----------------------------------------------------- module and classes ---

InstanceHandle GetModuleHandle(const char* name) {
  static InstanceObject module;
  CallFails("GetModuleHandle", [&] { return Quote(name); });
  // Only the program itself, asked for with a null name, counts as loaded; a named module gets
  // null.
  return name == nullptr ? &module : nullptr;
}

IconHandle LoadStockIcon(int id) {
  static IconObject icon;
  CallFails("LoadStockIcon", [&] { return std::to_string(id); });
  return &icon;
}

CursorHandle LoadStockCursor(int id) {
  static CursorObject cursor;
  CallFails("LoadStockCursor", [&] { return std::to_string(id); });
  return &cursor;
}

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (CallFails("RegisterClass", [&] {
        return windowClass == nullptr ? std::string("null")
                                      : Join(Quote(windowClass->className), Hex(windowClass->style));
      }))
    return 0;
  if (windowClass == nullptr || windowClass->className == nullptr || windowClass->windowProc == nullptr) return 0;
  // A name can be registered once; it must be unregistered before it can be given another
  // procedure.
  if (FindClass(windowClass->className) != nullptr) return 0;
  S().classes.push_back(ClassRecord{*windowClass, windowClass->className});
  // Built from the count after the push, so the first class gets 0xC001 and the answer cannot be
  // mistaken for the 0 of a failure.
  return static_cast<std::uint16_t>(0xC000 + S().classes.size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
  if (CallFails("UnregisterClass", [&] { return Quote(className); })) return false;
  auto& classes = S().classes;
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ClassRecord& r) { return className != nullptr && r.name == className; });
  // A null name matches no record and ends here too. Destroyed windows stay in the table but don't
  // hold their class back, hence the test of `destroyed` below.
  if (it == classes.end()) return false;
  for (const auto& w : S().windows) {
    if (!w->destroyed && w->className == it->name) return false;  // a window of the class still exists
  }
  classes.erase(it);
  return true;
}

// ---------------------------------------------------------------- windows ---

WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle parent, void*, InstanceHandle, void*) {
  // When CallFails answers true the call gives its failure value before it has changed anything.
  // Calls that ignore the answer, such as ShowWindow, carry on regardless.
  if (CallFails("CreateWindowEx",
                [&] { return Join(Hex(exStyle), Quote(className), Quote(title), Hex(style), x, y, width, height); }))
    return nullptr;
  ClassRecord* record = FindClass(className);
  if (record == nullptr) return nullptr;

  auto window = std::make_unique<WindowObject>();
  window->kind = WindowObject::Kind::TopLevel;
  window->className = className;
  window->title = title == nullptr ? "" : title;
  window->style = style;
  window->exStyle = exStyle;
  window->proc = record->windowClass.windowProc;
  window->parent = parent;
  window->frame = Rect{x, y, x + width, y + height};
  const Rect insets = FrameInsets(style, exStyle);
  // A 640 x 480 window at 100, 100 with caption and sizing border has insets 4, 23, 4, 4, so its
  // client area is 632 x 453 at 104, 123. A window smaller than its frame still gets one pixel
  // each way, so the size is never zero or negative.
  const int clientWidth = std::max(1, width - insets.left - insets.right);
  const int clientHeight = std::max(1, height - insets.top - insets.bottom);
  window->client = Rect{x + insets.left, y + insets.top, x + insets.left + clientWidth, y + insets.top + clientHeight};

  // A frameless window covering the changed display mode is the fullscreen window.
  const bool popup = (style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0;
  const State& s = S();
  // The client size must match the mode exactly: in a 640 x 480 mode an 800 x 600 popup is an
  // ordinary window. This is settled before createSurface, which reads the flag.
  window->fullscreen = popup && s.modeChanged && static_cast<std::uint32_t>(clientWidth) == s.mode.dmPelsWidth &&
                       static_cast<std::uint32_t>(clientHeight) == s.mode.dmPelsHeight;

  const WindowDriver& driver = Driver();
  // The window isn't in the table yet, so wm::Alive denies it during this call, and on failure the
  // unique_ptr frees it with no handle left behind.
  if (driver.createSurface != nullptr && !driver.createSurface(window.get())) return nullptr;
  // ShowCursor may have been called before there was a surface, so the pointer's state is applied
  // again for the new one.
  if (driver.showPointer != nullptr) driver.showPointer(s.cursorCount >= 0);

  WindowHandle handle = wm::AdoptWindow(std::move(window));
  // The last use of `record`: the procedure may register a class while it handles WM_CREATE, which
  // can move the records. The window is adopted by now, as Send reaches only windows in the table.
  if ((record->windowClass.style & CS_OWNDC) != 0) handle->ownDC = wm::NewWindowDC(handle);
  wm::Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (CallFails("DestroyWindow", [] { return std::string(); })) return false;
  if (!wm::Alive(window) || window->kind == WindowObject::Kind::Control) return false;
  // Sent while the window still counts as alive, because Send answers 0 without calling the
  // procedure of a dead one.
  wm::Send(window, WM_DESTROY, 0, 0);
  if (!wm::Alive(window)) return true;  // destroyed again while it was told
  // Marked dead before the surface goes, so events the driver reports for it while tearing it down
  // are dropped by the IsTopLevel checks.
  window->destroyed = true;
  window->visible = false;
  State& s = S();
  // Tested before both marks are cleared below; only a window that had the focus can have been
  // keeping the screen awake.
  if (s.focus == window || window->focused) {
    const WindowDriver& driver = Driver();
    if (driver.holdScreenAwake != nullptr) driver.holdScreenAwake(false);
  }
  if (s.focus == window) s.focus = nullptr;
  window->focused = false;
  s.queue.ForgetWindow(window);
  if (window->kind == WindowObject::Kind::TopLevel && Driver().destroySurface != nullptr) Driver().destroySurface(window);
  return true;
}

bool ShowWindow(WindowHandle window, int command) {
  CallFails("ShowWindow", [&] { return std::to_string(command); });
  if (!LiveTopLevel(window)) return false;
  const WindowDriver& driver = Driver();
  const bool wasVisible = window->visible;
  // The driver hears every command, also for a window already visible, so minimising and restoring
  // reach the surface. The messages below go out only when a hidden window is shown.
  const bool focusedNow = driver.showSurface != nullptr && driver.showSurface(window, command);
  if (command == SW_HIDE) {
    window->visible = false;
    return wasVisible;
  }
  if (!wasVisible) {
    window->visible = true;
    // Recorded before the messages, so the procedure already finds its window focused. With
    // `focused` set, a later FocusGained returns early and posts no second WM_ACTIVATE.
    if (focusedNow) {
      S().focus = window;
      window->focused = true;
    }
    // As on the desktop, showing a new window activates it and reports its
    // client size, before ShowWindow returns.
    wm::Send(window, WM_SHOWWINDOW, 1, 0);
    // Send checks the window each time, so a procedure that destroys it during one of these
    // messages doesn't get the ones after.
    wm::Send(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
    wm::Send(window, WM_SIZE, SIZE_RESTORED, wm::ClientSizeParam(window));
    if (focusedNow) wm::AskAboutScreenSaver(window);
  }
  return wasVisible;
}

bool SetForegroundWindow(WindowHandle window) {
  CallFails("SetForegroundWindow", [] { return std::string(); });
  if (!LiveTopLevel(window)) return false;
  if (Driver().raiseSurface != nullptr) Driver().raiseSurface(window);
  return true;
}

WindowHandle SetFocus(WindowHandle window) {
  CallFails("SetFocus", [] { return std::string(); });
  WindowHandle previous = wm::FocusWindow();
  // Anything but a live top-level window, null included, leaves the focus where it was. `focused`
  // is not touched here; it changes when the driver reports FocusGained.
  if (LiveTopLevel(window)) {
    S().focus = window;
    if (Driver().focusSurface != nullptr) Driver().focusSurface(window);
  }
  return previous;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  if (!wm::Alive(window) || rect == nullptr) return false;
  // Starts as the rectangle the window was made with, which stands if the driver answers false and
  // writes nothing.
  Rect client = window->client;
  if (Driver().surfaceClientRect != nullptr && window->kind == WindowObject::Kind::TopLevel) {
    Driver().surfaceClientRect(window, &client);
  }
  *rect = Rect{0, 0, client.right - client.left, client.bottom - client.top};
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (!wm::Alive(window) || rect == nullptr) return false;
  Rect client;
  if (Driver().surfaceClientRect != nullptr && window->kind == WindowObject::Kind::TopLevel &&
      Driver().surfaceClientRect(window, &client)) {
    // Rebuilt outwards from where the surface is now: a client area of 104, 123, 736, 576 with
    // insets 4, 23, 4, 4 gives 100, 100, 740, 580. Without a driver's answer the frame as made is
    // returned.
    const Rect insets = FrameInsets(window->style, window->exStyle);
    *rect = Rect{client.left - insets.left, client.top - insets.top, client.right + insets.right,
                 client.bottom + insets.bottom};
    return true;
  }
  *rect = window->frame;
  return true;
}

// ---------------------------------------------------- display and cursor ---

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  const WindowDriver& driver = Driver();
  State& s = S();
  if (mode == nullptr) {
    CallFails("ChangeDisplaySettings", [&] { return Join("null", Hex(flags)); });
    // Back to the desktop's own mode: fullscreen windows leave fullscreen.
    driver::ChangeDisplayMode(nullptr, true);
    s.modeChanged = false;
    s.mode = DisplayMode();
    for (auto& w : s.windows) {
      // Destroyed windows are still in the table but have no surface to change, so the driver is
      // called for living ones only, while the flag is cleared on all.
      if (w->fullscreen && !w->destroyed && driver.leaveFullscreen != nullptr) driver.leaveFullscreen(w.get());
      w->fullscreen = false;
    }
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (CallFails("ChangeDisplaySettings", [&] {
        return Join(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, Hex(mode->dmFields), Hex(flags));
      }))
    return DISP_CHANGE_FAILED;
  // With CDS_FULLSCREEN the switch is made now, and its outcome is the
  // answer: a mode the display lists yet cannot show is refused here, before
  // any window depends on it (the mode set before is then gone too).
  const bool set = (flags & CDS_FULLSCREEN) != 0;
  const long result = driver::ChangeDisplayMode(mode, set);
  // DISP_CHANGE_BADMODE, by contrast, leaves the mode set before in force.
  if (set && result == DISP_CHANGE_FAILED) s.modeChanged = false;
  // Without CDS_FULLSCREEN the call is only a question, and the driver's answer goes back with
  // nothing recorded.
  if (!set || result != DISP_CHANGE_SUCCESSFUL) return result;
  s.mode = *mode;
  s.modeChanged = true;
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(bool show) {
  CallFails("ShowCursor", [&] { return std::string(show ? "true" : "false"); });
  // A count, not a switch: from 0, two hides give -2, the first show gives -1 with the pointer
  // still hidden, and the second brings it back at 0.
  S().cursorCount += show ? 1 : -1;
  if (Driver().showPointer != nullptr) Driver().showPointer(S().cursorCount >= 0);
  return S().cursorCount;
}

}  // namespace plat
