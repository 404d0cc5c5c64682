// window_messages.cpp - the window manager's messages: the queue's calls and
// timers, DefWindowProc, the key messages made from key presses, and the
// activation, focus and minimise messages in the order the desktop sends
// them. Every message posted carries the tick count as its time.
#include <ctime>

#include "platform/common/call_watch.h"
#include "platform/common/window_driver.h"

namespace plat {

namespace {

using common::CallFails;
using common::Hex;
using common::Join;

// While a window has the focus it is asked, as the desktop asks before the
// screen saver or power-saving starts, whether they may run; a window that
// answers without the default handling keeps them away.
bool g_screenSaverAllowed = true;

}  // namespace

namespace wm {

void SetFocusWindow(WindowHandle window);  // window_table.cpp

void Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  Queue().Post(m);
}

void AskAboutScreenSaver(WindowHandle window) {
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  const bool saverAllowed = g_screenSaverAllowed;
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  const bool powerAllowed = g_screenSaverAllowed;
  g_screenSaverAllowed = true;
  if (Driver().holdScreenAwake != nullptr) Driver().holdScreenAwake(!(saverAllowed && powerAllowed));
}

void SurfaceClosed(WindowHandle window) {
  if (IsTopLevel(window)) Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void SurfaceMinimised(WindowHandle window) {
  if (!IsTopLevel(window)) return;
  Post(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
  Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
}

void SurfaceRestored(WindowHandle window) {
  if (!IsTopLevel(window)) return;
  Post(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
  Post(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
}

void SurfaceResized(WindowHandle window) {
  if (IsTopLevel(window)) Post(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
}

void FocusGained(WindowHandle window) {
  if (!IsTopLevel(window) || window->focused) return;
  window->focused = true;
  SetFocusWindow(window);
  Post(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
  AskAboutScreenSaver(window);
}

void FocusLost(WindowHandle window, bool minimised) {
  if (!IsTopLevel(window) || !window->focused) return;
  window->focused = false;
  Post(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, minimised ? 1 : 0), 0);
  if (Driver().holdScreenAwake != nullptr) Driver().holdScreenAwake(false);
}

void KeyPressed(WindowHandle window, int vk, bool down, bool repeat, bool alt, int scanCode) {
  if (!IsTopLevel(window) || vk == 0) return;
  alt = alt || vk == VK_MENU || vk == VK_F1 + 9;  // Alt and F10 are system keys
  std::uint32_t lParam = 1u | ((static_cast<std::uint32_t>(scanCode) & 0xFF) << 16);
  if (alt && vk != VK_F1 + 9) lParam |= 1u << 29;
  if (repeat || !down) lParam |= 1u << 30;
  if (!down) lParam |= 1u << 31;
  const std::uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  Post(window, message, static_cast<WParam>(vk), static_cast<LParam>(lParam));
}

}  // namespace wm

// ------------------------------------------------------------ the queue ---

std::uint32_t GetTickCount() {
  if (Driver().tickCount != nullptr) return Driver().tickCount();
  // Milliseconds of the monotonic clock: since the machine started, as the
  // desktop's tick count is (in the browser, since the page started).
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(now.tv_sec) * 1000ull +
                                    static_cast<unsigned long long>(now.tv_nsec) / 1000000ull);
}

bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag) {
  if (message == nullptr) return false;
  if (Driver().pumpEvents != nullptr) Driver().pumpEvents();
  return wm::Queue().Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, GetTickCount());
}

bool TranslateMessage(const Message* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return false;
  const WParam key = message->wParam;
  char character = 0;
  if (key >= 'A' && key <= 'Z') {
    character = static_cast<char>(key - 'A' + 'a');
  } else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE ||
             key == VK_BACK || key == VK_TAB) {
    character = static_cast<char>(key);
  }
  if (character == 0) return false;
  Message charMessage = *message;
  charMessage.message = WM_CHAR;
  charMessage.wParam = static_cast<WParam>(static_cast<unsigned char>(character));
  wm::Queue().Post(charMessage);
  return true;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  return wm::Send(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  CallFails("PostQuitMessage", [&] { return std::to_string(exitCode); });
  wm::Queue().PostQuit(exitCode);
}

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window != nullptr && !wm::Alive(window)) return false;
  wm::Post(window, message, wParam, lParam);
  return true;
}

// Ticks always arrive as WM_TIMER messages; a callback is not supported.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (CallFails("SetTimer", [&] { return Join(id, periodMs); })) return 0;
  if (!wm::Alive(window) || periodMs == 0) return 0;
  wm::Queue().SetTimer(window, id, periodMs, GetTickCount());
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  CallFails("KillTimer", [&] { return std::to_string(id); });
  return wm::Queue().KillTimer(window, id);
}

// ---------------------------------------------------------- DefWindowProc ---

LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 (the context bit 29 says Alt is down) asks to close.
      if (wParam == static_cast<WParam>(VK_F4) && (lParam & (1 << 29)) != 0) {
        return wm::Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      CallFails("DefWindowProc", [&] { return Join("WM_SYSCOMMAND", Hex(wParam)); });
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          return wm::Send(window, WM_CLOSE, 0, 0);
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
          g_screenSaverAllowed = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

}  // namespace plat
