// web_internal.h - shared by the files of the browser backend only.
//
// The page holds one element, the desktop (id "desktop"), in which every window
// of the program lives: the display window as a <canvas>, the setup dialog and
// the message boxes as HTML. The program runs on the browser's main thread;
// whatever must wait (the dialog's modal loop, a message box, a swap) gives
// the browser its turn through ASYNCIFY and comes back when there is
// something to do.
// Depends on emscripten (html5.h, ASYNCIFY) and platform/common.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/platform.h"

namespace plat {

struct WindowObject {
  enum class Kind { TopLevel, Dialog, Control };
  Kind kind = Kind::TopLevel;
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  WindowProc proc = nullptr;
  // The window's element in the page: id "pel-window-N". A top-level window
  // is a frame element holding its canvas, id "pel-canvas-N".
  int elementNumber = 0;
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  DeviceContext ownDC = nullptr;
  // Top-level windows: where the frame was put, and the client (canvas) size.
  int x = 0;
  int y = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  // Dialogs and controls (HTML).
  WindowHandle parent = nullptr;
  int controlId = 0;
  std::uint32_t controlStyle = 0;
  bool enabled = true;
  bool checked = false;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
};

namespace web {

MessageQueue& Queue();
// The tick count: milliseconds of the browser's monotonic clock.
std::uint32_t Now();
// Gives the browser one turn of its event loop (input, timers, fetches) and
// returns; every blocking loop of the backend calls this while it waits.
void YieldToBrowser();
// Like YieldToBrowser, but may wait up to `timeoutMs` for the page's input
// (a key, a click, the page hidden or shown) to arrive: for loops that have
// nothing to do until then. Returns as soon as something happens.
void WaitForPageEvent(std::uint32_t timeoutMs);
// Called by the page's input handlers (any of the backend's files): ends a
// WaitForPageEvent early.
void WakeUp();
// Returns at the browser's next animation frame (at once when nothing of the
// page is shown, after a short wait, so a hidden page does not stop the
// program).
void WaitForAnimationFrame();
// How many times WaitForAnimationFrame has returned: the frames shown so far.
unsigned FramesShown();
// A number for a new element of the page, unique for the page's life.
int NewElementNumber();

// What the page shows, for the viewer and for tests: document.body's
// data-state ("loading", "dialog", "show", "ended"; the page script sets
// "loading" and "ended", the backend the others).
void SetPageState(const char* state);

// Turns the page's input that arrived since the last call into messages on the
// queue (keys for the focused top-level window, the page hidden or shown, the
// close control); PeekMessage calls it, as the desktop's backends pump their
// events there. Implemented in web_windows.cpp.
void PumpPageEvents();

}  // namespace web
}  // namespace plat
