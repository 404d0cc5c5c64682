// web_core.cpp - the browser's turn that every wait of the browser backend
// takes.
//
// The program runs on the page's main thread and never blocks it: where the desktop would wait (a modal loop, a
// swap), the wait unwinds to the browser through ASYNCIFY and resumes when
// the browser calls back, so the program's own loops stay as they are.
// Nothing here touches a window; input reaches the queue through
// web::PumpPageEvents (web_windows.cpp).
// Depends on emscripten (EM_ASYNC_JS) and platform/common.
#include <emscripten.h>

#include "platform/web/web_internal.h"

namespace plat {

namespace {

// Waits for the page: resolves on the next animation frame, or, while the page
// is hidden (no frames come then), after a short timer, so the program keeps
// running as a minimised program does.
// On a page with the tests' hooks (Module.pelTestHooks, page/loader.js),
// Module.pelFrames counts the waits, the time the program worked between them
// (what a frame cost the page's main thread) and when the first one came, for
// the tests and benchmarks.
EM_ASYNC_JS(void, pel_wait_for_animation_frame, (), {
  const frames = Module['pelTestHooks'] ?
      (Module['pelFrames'] || (Module['pelFrames'] = {count: 0, workMs: 0, firstAt: 0, resumedAt: 0})) : null;
  if (frames) {
    const called = performance.now();
    if (frames.resumedAt) frames.workMs += called - frames.resumedAt;
    if (!frames.firstAt) frames.firstAt = called;
    frames.count++;
  }
  await new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      document.removeEventListener('visibilitychange', finish);
      if (frames) frames.resumedAt = performance.now();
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

EM_JS(void, pel_set_page_state, (const char* state), {
  document.body.dataset.state = UTF8ToString(state);
});

}  // namespace

namespace web {

void WaitForPageEvent(std::uint32_t timeoutMs) { pel_wait_for_page_event(static_cast<int>(timeoutMs)); }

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

}  // namespace plat
