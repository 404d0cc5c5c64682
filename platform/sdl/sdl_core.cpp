// sdl_core.cpp - the real backend's start-up, message queue, input events,
// timers and tick count. SDL2 gives the window system's events; GTK's own
// events are run from the same polling so its windows stay alive.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <ctime>

#include "platform/sdl/sdl_internal.h"

namespace plat {

struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace sdl {

namespace {
bool g_videoTried = false;
bool g_videoReady = false;
bool g_gtkTried = false;
bool g_gtkReady = false;
}  // namespace

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

bool EnsureVideo() {
  if (g_videoTried) return g_videoReady;
  g_videoTried = true;
  // Ctrl+C in a terminal ends the program as usual; the screen saver runs
  // unless the focused window turns it away (see the focus handling below).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "pelorama: no display: %s\n", SDL_GetError());
    return false;
  }
  g_videoReady = true;
  return true;
}

bool EnsureGtk() {
  if (g_gtkTried) return g_gtkReady;
  g_gtkTried = true;
  setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus to wait for
  g_gtkReady = gtk_init_check(nullptr, nullptr) != 0;
  return g_gtkReady;
}

void PumpGtk() {
  if (!g_gtkReady) return;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace sdl

InstanceHandle GetModuleHandle(const char* name) {
  static InstanceObject module;
  return name == nullptr ? &module : nullptr;
}

IconHandle LoadStockIcon(int) {
  static IconObject icon;
  return &icon;
}

CursorHandle LoadStockCursor(int) {
  static CursorObject cursor;
  return &cursor;
}

std::uint32_t GetTickCount() {
  // Milliseconds since the machine started, as the desktop's tick count is.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long long ms =
      static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
  return static_cast<std::uint32_t>(ms);
}

bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag) {
  if (message == nullptr) return false;
  sdl::PumpGtk();
  sdl::PumpSdlEvents();
  return sdl::Queue().Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, GetTickCount());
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
  sdl::Queue().Post(charMessage);
  return true;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr || message->window == nullptr || message->window->proc == nullptr) return 0;
  return message->window->proc(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) { sdl::Queue().PostQuit(exitCode); }

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  sdl::Queue().Post(m);
  return true;
}

// Ticks always arrive as WM_TIMER messages; a callback is not supported.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (window == nullptr || periodMs == 0) return 0;
  sdl::Queue().SetTimer(window, id, periodMs, GetTickCount());
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) { return sdl::Queue().KillTimer(window, id); }

}  // namespace plat
