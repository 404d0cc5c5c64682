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

#include "platform/common/window_object.h"
#include "platform/platform.h"

namespace plat {

struct DialogDriver;

namespace web {

// The driver's dialogs: HTML dialogs (dialog_html.cpp).
extern const DialogDriver kPageDialogs;

// Gives the browser its turn and waits up to `timeoutMs` for the page's
// input (a key, a click, the page hidden or shown) to arrive: for loops that
// have nothing to do until then. Returns as soon as something happens.
void WaitForPageEvent(std::uint32_t timeoutMs);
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
