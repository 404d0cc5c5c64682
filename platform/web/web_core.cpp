// web_core.cpp - the browser backend's module handle, message queue, timers
// and tick count, and the browser's turn that every wait of the backend takes.
//
// The queue and the timers are platform/common's; the clock is the page's
// monotonic one (performance.now). The program runs on the page's main
// thread and never blocks it: where the desktop would wait (a modal loop, a
// swap), the wait unwinds to the browser through ASYNCIFY and resumes when
// the browser calls back, so the program's own loops stay as they are.
// Nothing here touches a window; input reaches the queue through
// web::PumpPageEvents (web_windows.cpp).
// Depends on emscripten (emscripten_get_now, EM_ASYNC_JS) and platform/common.
#include <emscripten.h>

#include "platform/web/web_internal.h"

namespace plat {

struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace {

// Waits for the page: resolves on the next animation frame, or, while the page
// is hidden (no frames come then), after a short timer, so the program keeps
// running as a minimised program does.
// Module.pelFrames counts the waits, the time the program worked between them
// (what a frame cost the page's main thread) and when the first one came, for
// the benchmarks.
EM_ASYNC_JS(void, pel_wait_for_animation_frame, (), {
  const frames = Module['pelFrames'] || (Module['pelFrames'] = {count: 0, workMs: 0, firstAt: 0, resumedAt: 0});
  const called = performance.now();
  if (frames.resumedAt) frames.workMs += called - frames.resumedAt;
  if (!frames.firstAt) frames.firstAt = called;
  frames.count++;
  await new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      document.removeEventListener('visibilitychange', finish);
      frames.resumedAt = performance.now();
      resolve();
    };
    if (document.hidden) {
      setTimeout(finish, 16);
      return;
    }
    document.addEventListener('visibilitychange', finish);
    requestAnimationFrame(finish);
  });
});

// One turn of the browser's event loop: a zero timer, which the browser holds
// back to 4 ms once such timers nest, so a loop that only yields stays cheap.
EM_ASYNC_JS(void, pel_yield_to_browser, (), {
  await new Promise((resolve) => setTimeout(resolve, 0));
});

EM_ASYNC_JS(void, pel_wait_for_page_event, (int timeoutMs), {
  await new Promise((resolve) => {
    let timer = 0;
    const finish = () => {
      clearTimeout(timer);
      if (Module['pelWake'] === finish) Module['pelWake'] = null;
      resolve();
    };
    Module['pelWake'] = finish;
    timer = setTimeout(finish, timeoutMs);
  });
});

EM_JS(void, pel_wake_up, (), {
  const wake = Module['pelWake'];
  if (wake) wake();
});

EM_JS(void, pel_set_page_state, (const char* state), {
  document.body.dataset.state = UTF8ToString(state);
});

}  // namespace

namespace web {

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

std::uint32_t Now() {
  // emscripten_get_now is performance.now(): milliseconds since the page
  // started, monotonic, with a fraction.
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(emscripten_get_now()));
}

void YieldToBrowser() { pel_yield_to_browser(); }

void WaitForPageEvent(std::uint32_t timeoutMs) { pel_wait_for_page_event(static_cast<int>(timeoutMs)); }

void WakeUp() { pel_wake_up(); }

unsigned g_framesShown = 0;

void WaitForAnimationFrame() {
  pel_wait_for_animation_frame();
  ++g_framesShown;
}

unsigned FramesShown() { return g_framesShown; }

int NewElementNumber() {
  static int last = 0;
  return ++last;
}

void SetPageState(const char* state) { pel_set_page_state(state); }

}  // namespace web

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

std::uint32_t GetTickCount() { return web::Now(); }

bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag) {
  if (message == nullptr) return false;
  web::PumpPageEvents();
  return web::Queue().Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, GetTickCount());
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
  web::Queue().Post(charMessage);
  return true;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr || message->window == nullptr || message->window->proc == nullptr) return 0;
  return message->window->proc(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) { web::Queue().PostQuit(exitCode); }

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  web::Queue().Post(m);
  return true;
}

// Ticks always arrive as WM_TIMER messages; a callback is not supported.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (window == nullptr || periodMs == 0) return 0;
  web::Queue().SetTimer(window, id, periodMs, GetTickCount());
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) { return web::Queue().KillTimer(window, id); }

}  // namespace plat
