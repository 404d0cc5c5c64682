// script.h - control of the scripted backend, for tests.
//
// The scripted backend implements platform.h without a window system: every call
// is recorded as one line, any call can be made to fail, message boxes and the
// dialog are answered from a script, time is virtual, and GL contexts are real
// offscreen Mesa contexts of the window's client size, so GL state can be read.
// Picture decoding and glyph outlines are the real ones of common/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::script {

// Forgets every window, class, timer, message, answer, failure and recorded call,
// and sets the clock back to its start.
void Reset();

// Calls in the order made: "Name(arg, arg, ...)", strings in double quotes.
const std::vector<std::string>& Calls();
void ClearCalls();
// The recorded calls whose name is one of `names`, in order.
std::vector<std::string> CallsNamed(const std::vector<std::string>& names);

// The next `times` calls of `name` (as recorded, e.g. "SetPixelFormat") fail
// with the call's failure result; -1 for every call from now on.
void FailCall(const std::string& name, int times = -1);

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  std::uint32_t type;
  WindowHandle owner;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// Answers for the next message boxes, in order; without one a box answers
// with its first button (OK or Yes), as Enter would.
void QueueMessageBoxAnswer(int answer);

// Virtual milliseconds: GetTickCount and the timers follow this clock only.
void AdvanceClock(std::uint32_t milliseconds);
std::uint32_t Now();

// Display modes that ChangeDisplaySettings accepts (width, height, bits); the
// default list holds 640 x 480, 800 x 600, 1024 x 768 and 1152 x 864 at 32 bits.
void SetDisplayModes(const std::vector<DisplayMode>& modes);
// The mode set by the last successful ChangeDisplaySettings; dmSize 0 when the
// desktop's own mode is in force.
DisplayMode CurrentDisplayMode();
int CursorCount();  // the ShowCursor display count

// Puts a message into the queue as input would arrive (key, close box, ...).
void PostInput(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// What is known of a window the program made.
struct WindowInfo {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect frame;   // screen coordinates
  Rect client;  // client area, screen coordinates
  bool visible = false;
  bool destroyed = false;
};
WindowInfo InfoOf(WindowHandle window);
// The windows made so far, in creation order (destroyed ones included).
std::vector<WindowHandle> Windows();

// Runs inside a call: called with the call's recorded line before it returns.
// Lets a test act in the middle of a sequence (for instance post a message).
void OnCall(const std::string& name, std::function<void()> action);

}  // namespace plat::script
