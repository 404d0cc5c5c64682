// win32_core.cpp - the Windows backend's module handle, stock icons and
// cursors, the thread's message queue, timers and the tick count: each the
// system's own service, with platform.h's records turned into the system's
// and back.
//
// The queue, its timers and the key messages are the desktop's: WM_TIMER is
// made only when nothing else waits and never stacks up, Alt+F4 becomes
// SC_CLOSE in the default handling, TranslateMessage makes WM_CHAR.
#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

namespace {

// The last message taken, whole (with its cursor position), so that
// TranslateMessage and DispatchMessage hand the system what it gave.
MSG g_lastMessage{};

MSG ToSystem(const Message& message) {
  MSG m = g_lastMessage;
  if (m.hwnd != Sys(message.window) || m.message != message.message || m.wParam != message.wParam ||
      m.lParam != static_cast<LPARAM>(message.lParam)) {
    m = MSG{};
  }
  m.hwnd = Sys(message.window);
  m.message = message.message;
  m.wParam = static_cast<WPARAM>(message.wParam);
  m.lParam = static_cast<LPARAM>(message.lParam);
  m.time = message.time;
  return m;
}

}  // namespace

InstanceHandle GetModuleHandle(const char* name) { return Ours(::GetModuleHandleA(name)); }

IconHandle LoadStockIcon(int id) { return Ours(::LoadIconA(nullptr, MAKEINTRESOURCEA(id))); }

CursorHandle LoadStockCursor(int id) { return win32::OursCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(id))); }

std::uint32_t GetTickCount() { return ::GetTickCount(); }

bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag) {
  if (message == nullptr) return false;
  MSG m{};
  if (!::PeekMessageA(&m, Sys(window), first, last, removeFlag)) return false;
  g_lastMessage = m;
  message->window = Ours(m.hwnd);
  message->message = m.message;
  message->wParam = static_cast<WParam>(m.wParam);
  message->lParam = static_cast<LParam>(m.lParam);
  message->time = m.time;
  return true;
}

bool TranslateMessage(const Message* message) {
  if (message == nullptr) return false;
  const MSG m = ToSystem(*message);
  return ::TranslateMessage(&m) != 0;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  const MSG m = ToSystem(*message);
  return static_cast<LResult>(::DispatchMessageA(&m));
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  return ::PostMessageA(Sys(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
}

// Ticks arrive as WM_TIMER messages; the program never gives a callback, and a
// platform.h callback (not the system's calling convention) is not passed on.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc callback) {
  if (callback != nullptr) return 0;
  return static_cast<std::uintptr_t>(::SetTimer(Sys(window), static_cast<UINT_PTR>(id), periodMs, nullptr));
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  return ::KillTimer(Sys(window), static_cast<UINT_PTR>(id)) != 0;
}

}  // namespace plat
