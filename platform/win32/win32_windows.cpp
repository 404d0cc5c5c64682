// win32_windows.cpp - window classes and top-level windows, the window
// procedure that carries the system's messages to the program's, the default
// handling of messages, display-mode changes and the cursor: the system's own.
//
// A class registered here gets the system procedure below, which finds the
// program's procedure by the class and calls it with platform.h's types (the
// program's procedures do not use the system's calling convention).
#include <map>
#include <string>

#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

namespace {

// RegisterClass gives the system one shared procedure for each class and keeps the program's own
// procedure in a map under the class atom. When a message arrives, ClassProcedure reads the
// window's atom, finds the entry through ClassWindowProc and calls the program with converted
// types. UnregisterClass drops the entry once the system has let the class go. The remaining
// functions keep no state: they convert handles and records, call the system and return its
// answer.
struct ClassEntry {
  std::string name;
  WindowProc proc = nullptr;
};

// Class atom -> the program's class and window procedure.
std::map<ATOM, ClassEntry>& Classes() {
  // Built on first use, so the map exists however early a class is registered.
  static std::map<ATOM, ClassEntry> classes;
  return classes;
}

LRESULT CALLBACK ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowProc proc = win32::ClassWindowProc(window);
  // A window whose class has no entry still gets the system's default handling.
  if (proc == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
  return static_cast<LRESULT>(proc(Ours(window), message, static_cast<WParam>(wParam), static_cast<LParam>(lParam)));
}

}  // namespace

namespace win32 {

WindowProc ClassWindowProc(HWND window) {
  // GetClassWord gives 0 when it fails. RegisterClass never stores atom 0, so that case ends as a
  // null procedure, like an unknown class.
  const auto atom = static_cast<ATOM>(::GetClassWord(window, GCW_ATOM));
  const auto found = Classes().find(atom);
  return found == Classes().end() ? nullptr : found->second.proc;
}

}  // namespace win32

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (windowClass == nullptr || windowClass->windowProc == nullptr) return 0;
  WNDCLASSA c{};
  c.style = windowClass->style;
  c.lpfnWndProc = ClassProcedure;
  c.cbClsExtra = windowClass->classExtraBytes;
  c.cbWndExtra = windowClass->windowExtraBytes;
  c.hInstance = Sys(windowClass->instance);
  c.hIcon = Sys(windowClass->icon);
  c.hCursor = win32::SysCursor(windowClass->cursor);
  c.hbrBackground = Sys(windowClass->background);
  c.lpszMenuName = windowClass->menuName;
  c.lpszClassName = windowClass->className;
  const ATOM atom = ::RegisterClassA(&c);
  // The name is copied, so the caller's string need not outlive the call. Assigning by atom also
  // replaces an entry left under a reused atom.
  if (atom != 0) Classes()[atom] = ClassEntry{windowClass->className, windowClass->windowProc};
  return atom;
}

bool UnregisterClass(const char* className, InstanceHandle instance) {
  // The system goes first because it refuses while windows of the class exist. Their entry then
  // stays in the map and their messages still reach the program.
  if (::UnregisterClassA(className, Sys(instance)) == 0) return false;
  // The map is keyed by atom but the caller has a name, hence the walk. Erasing invalidates the
  // iterator, so the loop must stop there.
  for (auto it = Classes().begin(); it != Classes().end(); ++it) {
    if (className != nullptr && it->second.name == className) {
      Classes().erase(it);
      break;
    }
  }
  return true;
}

bool AdjustWindowRectEx(Rect* rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle) {
  if (rect == nullptr) return false;
  // The system works on a copy, so the caller's rectangle keeps its values if the call fails.
  RECT r = Sys(*rect);
  if (::AdjustWindowRectEx(&r, style, hasMenu ? TRUE : FALSE, exStyle) == 0) return false;
  *rect = Ours(r);
  return true;
}

WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle parent, void* menu,
                            InstanceHandle instance, void* param) {
  // The system sends WM_NCCREATE and WM_CREATE before this call returns, so the program's
  // procedure runs before the caller has the handle. It can get at param through the creation
  // record those messages carry.
  return Ours(::CreateWindowExA(exStyle, className, title, style, x, y, width, height, Sys(parent),
                                static_cast<HMENU>(menu), Sys(instance), param));
}

bool DestroyWindow(WindowHandle window) { return ::DestroyWindow(Sys(window)) != 0; }

// The result tells whether the window was visible before, not whether the call succeeded.
bool ShowWindow(WindowHandle window, int command) { return ::ShowWindow(Sys(window), command) != 0; }

bool SetForegroundWindow(WindowHandle window) { return ::SetForegroundWindow(Sys(window)) != 0; }

WindowHandle SetFocus(WindowHandle window) { return Ours(::SetFocus(Sys(window))); }

bool GetClientRect(WindowHandle window, Rect* rect) {
  RECT r{};
  if (rect == nullptr || ::GetClientRect(Sys(window), &r) == 0) return false;
  *rect = Ours(r);
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  RECT r{};
  if (rect == nullptr || ::GetWindowRect(Sys(window), &r) == 0) return false;
  *rect = Ours(r);
  return true;
}

LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  return static_cast<LResult>(
      ::DefWindowProcA(Sys(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  // A null mode returns the display to the settings stored in the registry.
  if (mode == nullptr) return ::ChangeDisplaySettingsA(nullptr, flags);
  DEVMODEA m{};
  m.dmSize = sizeof m;
  // dmFields tells the system which of the values below count; the others are ignored.
  m.dmFields = mode->dmFields;
  m.dmBitsPerPel = mode->dmBitsPerPel;
  m.dmPelsWidth = mode->dmPelsWidth;
  m.dmPelsHeight = mode->dmPelsHeight;
  m.dmDisplayFrequency = mode->dmDisplayFrequency;
  return ::ChangeDisplaySettingsA(&m, flags);
}

// The system keeps a counter and shows the cursor while it is 0 or more. Hiding from 0 returns -1,
// and each hide needs its own show to undo it.
int ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

}  // namespace plat
