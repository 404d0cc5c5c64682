// scripted_core.cpp - what the scripted backend adds to the virtual window
// system: the record of calls and their failures, the virtual clock, the
// display modes on offer, message boxes answered from a script, and the
// control functions of script.h.
#include <GL/gl.h>

#include <algorithm>
#include <map>

#include "platform/common/call_watch.h"
#include "platform/scripted/script_audio.h"
#include "platform/scripted/script_internal.h"

namespace plat {
namespace {

// Keeps the script a test sets and the record of what the program did, in one state shared by the
// control functions, the hooks in virt and MessageBox. A test arranges failures, actions, answers,
// modes and the clock; recorded calls then pass through Record, which logs the line, runs the
// action for that name and decides on failure. The virt functions supply the virtual window system
// with this clock and mode list, while windows themselves are kept there and only read or reset
// from here.
struct State {
  std::vector<std::string> calls;
  std::map<std::string, int> failures;  // remaining failures; -1 for ever
  std::map<std::string, std::function<void()>> actions;
  std::vector<script::MessageBoxRecord> boxes;
  std::vector<int> answers;
  std::uint32_t now = 1000000;
  std::vector<DisplayMode> modes;
};

std::vector<DisplayMode> DefaultModes() {
  std::vector<DisplayMode> modes;
  const int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}};
  for (const auto& size : sizes) {
    DisplayMode mode;
    mode.dmSize = sizeof(DisplayMode);
    mode.dmPelsWidth = static_cast<std::uint32_t>(size[0]);
    mode.dmPelsHeight = static_cast<std::uint32_t>(size[1]);
    mode.dmBitsPerPel = 32;
    modes.push_back(mode);
  }
  return modes;
}

// The shared services' own calls (memory contexts, bitmaps, fonts) are
// recorded and can be made to fail like every other call.
const bool g_watchingCommonCalls = [] {
  common::SetCallWatcher([](const char* name, const std::string& args) { return script::internal::Record(name, args); });
  return true;
}();

State& S() {
  // Built on first use, so a call recorded during static initialisation already finds it. A new
  // State has no modes, hence the explicit fill.
  static State* state = [] {
    auto* s = new State;
    s->modes = DefaultModes();
    return s;
  }();
  return *state;
}

}  // namespace

// ------------------------------------------------- virtual window system ---

namespace virt {

std::uint32_t TickCount() { return S().now; }

// Only the fields flagged in dmFields are compared. A request flagging just a width of 800 matches
// 800 x 600 whatever height it carries; one flagging none of the three matches any entry, but an
// empty list refuses everything.
bool DisplayModeAvailable(const DisplayMode& mode) {
  for (const DisplayMode& available : S().modes) {
    const bool width = (mode.dmFields & DM_PELSWIDTH) == 0 || available.dmPelsWidth == mode.dmPelsWidth;
    const bool height = (mode.dmFields & DM_PELSHEIGHT) == 0 || available.dmPelsHeight == mode.dmPelsHeight;
    const bool bits = (mode.dmFields & DM_BITSPERPEL) == 0 || available.dmBitsPerPel == mode.dmBitsPerPel;
    if (width && height && bits) return true;
  }
  return false;
}

bool PixelFormatAccepted(int format) { return format > 0; }
// There is no screen to show the picture on; glFinish waits until the drawing issued in the
// current context is complete.
void Present(DeviceContext, RenderContext) { glFinish(); }
const char* BackendName() { return "scripted backend"; }

}  // namespace virt

// ---------------------------------------------------------------- control ---

namespace script {

void Reset() {
  State& s = S();
  s.calls.clear();
  s.failures.clear();
  s.actions.clear();
  s.boxes.clear();
  s.answers.clear();
  s.now = 1000000;
  s.modes = DefaultModes();
  virt::ResetWindows();
  ResetAudio();
}

// This is the live list: it grows with later calls and is emptied by ClearCalls and Reset, so copy
// it to compare before and after.
const std::vector<std::string>& Calls() { return S().calls; }
void ClearCalls() { S().calls.clear(); }

std::vector<std::string> CallsNamed(const std::vector<std::string>& names) {
  std::vector<std::string> result;
  for (const std::string& call : S().calls) {
    // Record puts a parenthesis after every name, so "EndDialog(1)" yields "EndDialog" and names
    // are compared whole, not by prefix.
    const std::string name = call.substr(0, call.find('('));
    if (std::find(names.begin(), names.end(), name) != names.end()) result.push_back(call);
  }
  return result;
}

// Replaces any earlier count instead of adding to it; 0 cancels the failure.
void FailCall(const std::string& name, int times) { S().failures[name] = times; }

const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }
void QueueMessageBoxAnswer(int answer) { S().answers.push_back(answer); }

// Only moves the number; the unsigned sum wraps to small values past 4294967295.
void AdvanceClock(std::uint32_t milliseconds) { S().now += milliseconds; }
std::uint32_t Now() { return S().now; }

void SetDisplayModes(const std::vector<DisplayMode>& modes) { S().modes = modes; }
DisplayMode CurrentDisplayMode() { return virt::CurrentDisplayMode(); }
int CursorCount() { return virt::CursorCount(); }

void PostInput(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  wm::Post(window, message, wParam, lParam);
}

WindowInfo InfoOf(WindowHandle window) {
  WindowInfo info;
  if (window == nullptr) return info;
  info.className = window->className;
  info.title = window->title;
  info.style = window->style;
  info.exStyle = window->exStyle;
  info.frame = window->frame;
  info.client = window->client;
  info.visible = window->visible;
  info.destroyed = window->destroyed;
  return info;
}

std::vector<WindowHandle> Windows() {
  std::vector<WindowHandle> result;
  for (const auto& w : virt::AllWindows()) {
    // Leaves out controls and owned or child windows. The handles returned do not own their
    // windows.
    if (w->kind == WindowObject::Kind::TopLevel && w->parent == nullptr) result.push_back(w.get());
  }
  return result;
}

// One action per name, the latest winning; it stays set and runs at each such call until replaced
// or Reset.
void OnCall(const std::string& name, std::function<void()> action) { S().actions[name] = std::move(action); }

namespace internal {

bool Record(const std::string& name, const std::string& args) {
  State& s = S();
  s.calls.push_back(name + "(" + args + ")");
  auto action = s.actions.find(name);
  if (action != s.actions.end()) {
    // Runs a copy, because the action may itself call OnCall or Reset and so destroy the stored
    // function while it is running.
    auto run = action->second;
    run();
  }
  // Looked up after the action, so a FailCall made inside it already applies to this call.
  auto failure = s.failures.find(name);
  if (failure == s.failures.end() || failure->second == 0) return false;
  // With a count of 2, two calls fail (2 to 1, 1 to 0) and the third succeeds; a negative count is
  // never changed.
  if (failure->second > 0) --failure->second;
  return true;
}

}  // namespace internal
}  // namespace script

// ----------------------------------------------- messages and message boxes ---

int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
  // Recorded before the answers are read, so an OnCall action can still queue the answer for this
  // very box.
  script::internal::Record("MessageBox", virt::Join(virt::Quote(text), virt::Quote(caption), virt::Hex(type)));
  // Null strings are stored as empty ones here; only the recorded call tells the two apart.
  S().boxes.push_back(script::MessageBoxRecord{text == nullptr ? "" : text, caption == nullptr ? "" : caption, type,
                                               owner});
  if (!S().answers.empty()) {
    const int answer = S().answers.front();
    S().answers.erase(S().answers.begin());
    return answer;
  }
  // The mask strips icon and other flags, so a Yes/No box with an icon still answers IDYES.
  return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace plat
