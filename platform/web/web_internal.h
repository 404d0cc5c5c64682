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
  // The window's element in the page: id "pel-window-N".
  int elementNumber = 0;
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  DeviceContext ownDC = nullptr;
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
// Returns at the browser's next animation frame.
void WaitForAnimationFrame();
// A number for a new element of the page, unique for the page's life.
int NewElementNumber();

}  // namespace web
}  // namespace plat
