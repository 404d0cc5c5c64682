// scripted_core.cpp - the scripted backend's windows, queue, timers, clock,
// message boxes, display modes, cursor, device contexts and GL contexts.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "platform/common/window_frame.h"
#include "platform/scripted/script_audio.h"
#include "platform/scripted/script_internal.h"

namespace plat {

struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace {

struct ClassRecord {
  WindowClass windowClass;
  std::string name;
};

struct State {
  std::vector<std::string> calls;
  std::map<std::string, int> failures;  // remaining failures; -1 for ever
  std::map<std::string, std::function<void()>> actions;
  std::vector<script::MessageBoxRecord> boxes;
  std::vector<int> answers;
  std::uint32_t now = 1000000;
  std::vector<DisplayMode> modes;
  DisplayMode current;
  int cursorCount = 0;
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::vector<std::unique_ptr<DeviceContextObject>> deviceContexts;
  MessageQueue queue;
  WindowHandle focus = nullptr;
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

State& S() {
  static State* state = [] {
    auto* s = new State;
    s->modes = DefaultModes();
    return s;
  }();
  return *state;
}

InstanceObject g_module;
IconObject g_icon;
CursorObject g_cursor;
DeviceContextObject g_screenDC;

std::string Hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

template <typename... Args>
std::string Join(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : ", ") << args, first = false), ...);
  return out.str();
}

ClassRecord* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (ClassRecord& record : S().classes) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

bool Alive(WindowHandle window) {
  if (window == nullptr) return false;
  for (const auto& w : S().windows) {
    if (w.get() == window) return !w->destroyed;
  }
  return false;
}

LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!Alive(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

}  // namespace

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
  s.current = DisplayMode();
  s.cursorCount = 0;
  s.classes.clear();
  for (auto& w : s.windows) w->destroyed = true;
  s.windows.clear();
  s.deviceContexts.clear();
  s.queue.Clear();
  s.focus = nullptr;
  ResetAudio();
}

const std::vector<std::string>& Calls() { return S().calls; }
void ClearCalls() { S().calls.clear(); }

std::vector<std::string> CallsNamed(const std::vector<std::string>& names) {
  std::vector<std::string> result;
  for (const std::string& call : S().calls) {
    const std::string name = call.substr(0, call.find('('));
    if (std::find(names.begin(), names.end(), name) != names.end()) result.push_back(call);
  }
  return result;
}

void FailCall(const std::string& name, int times) { S().failures[name] = times; }

const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }
void QueueMessageBoxAnswer(int answer) { S().answers.push_back(answer); }

void AdvanceClock(std::uint32_t milliseconds) { S().now += milliseconds; }
std::uint32_t Now() { return S().now; }

void SetDisplayModes(const std::vector<DisplayMode>& modes) { S().modes = modes; }
DisplayMode CurrentDisplayMode() { return S().current; }
int CursorCount() { return S().cursorCount; }

void PostInput(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  S().queue.Post(m);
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
  for (const auto& w : S().windows) {
    if (!w->isDialog && w->parent == nullptr) result.push_back(w.get());
  }
  return result;
}

void OnCall(const std::string& name, std::function<void()> action) { S().actions[name] = std::move(action); }

namespace internal {

bool Record(const std::string& name, const std::string& args) {
  State& s = S();
  s.calls.push_back(name + "(" + args + ")");
  auto action = s.actions.find(name);
  if (action != s.actions.end()) {
    auto run = action->second;
    run();
  }
  auto failure = s.failures.find(name);
  if (failure == s.failures.end() || failure->second == 0) return false;
  if (failure->second > 0) --failure->second;
  return true;
}

std::string Quote(const char* text) { return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\""; }

MessageQueue& Queue() { return S().queue; }

// Windows made by the dialog code live in the same list, so handles stay valid
// until Reset.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window) {
  S().windows.push_back(std::move(window));
  return S().windows.back().get();
}

}  // namespace internal
}  // namespace script

using script::internal::Quote;
using script::internal::Record;

// ----------------------------------------------------- windows and classes ---

InstanceHandle GetModuleHandle(const char* name) {
  Record("GetModuleHandle", Quote(name));
  return name == nullptr ? &g_module : nullptr;
}

IconHandle LoadStockIcon(int id) {
  Record("LoadStockIcon", std::to_string(id));
  return &g_icon;
}

CursorHandle LoadStockCursor(int id) {
  Record("LoadStockCursor", std::to_string(id));
  return &g_cursor;
}

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (Record("RegisterClass", windowClass == nullptr ? "null"
                                                     : Join(Quote(windowClass->className), Hex(windowClass->style))))
    return 0;
  if (windowClass == nullptr || windowClass->className == nullptr || FindClass(windowClass->className) != nullptr)
    return 0;
  S().classes.push_back(ClassRecord{*windowClass, windowClass->className});
  return static_cast<std::uint16_t>(0xC000 + S().classes.size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
  if (Record("UnregisterClass", Quote(className))) return false;
  auto& classes = S().classes;
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ClassRecord& r) { return className != nullptr && r.name == className; });
  if (it == classes.end()) return false;
  for (const auto& w : S().windows) {
    if (!w->destroyed && w->className == it->name) return false;  // windows of the class still exist
  }
  classes.erase(it);
  return true;
}

WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle parent, void*, InstanceHandle, void*) {
  if (Record("CreateWindowEx", Join(Hex(exStyle), Quote(className), Quote(title), Hex(style), x, y, width, height)))
    return nullptr;
  ClassRecord* record = FindClass(className);
  if (record == nullptr) return nullptr;
  auto window = std::make_unique<WindowObject>();
  window->className = className;
  window->title = title == nullptr ? "" : title;
  window->style = style;
  window->exStyle = exStyle;
  window->proc = record->windowClass.windowProc;
  window->parent = parent;
  window->frame = Rect{x, y, x + width, y + height};
  const Rect insets = FrameInsets(style, exStyle);
  window->client = Rect{x + insets.left, y + insets.top, x + width - insets.right, y + height - insets.bottom};
  if ((record->windowClass.style & CS_OWNDC) != 0) {
    auto dc = std::make_unique<DeviceContextObject>();
    dc->window = window.get();
    window->ownDC = dc.get();
    S().deviceContexts.push_back(std::move(dc));
  }
  WindowHandle handle = script::internal::AdoptWindow(std::move(window));
  Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (Record("DestroyWindow")) return false;
  if (!Alive(window)) return false;
  Send(window, WM_DESTROY, 0, 0);
  window->destroyed = true;
  window->visible = false;
  if (S().focus == window) S().focus = nullptr;
  S().queue.ForgetWindow(window);
  return true;
}

bool ShowWindow(WindowHandle window, int command) {
  Record("ShowWindow", std::to_string(command));
  if (!Alive(window)) return false;
  const bool wasVisible = window->visible;
  if (command == SW_HIDE) {
    window->visible = false;
    return wasVisible;
  }
  if (!wasVisible) {
    window->visible = true;
    Send(window, WM_SHOWWINDOW, 1, 0);
    Send(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
    const Rect& c = window->client;
    Send(window, WM_SIZE, SIZE_RESTORED,
         MakeLParam(static_cast<std::uint16_t>(c.right - c.left), static_cast<std::uint16_t>(c.bottom - c.top)));
  }
  return wasVisible;
}

bool SetForegroundWindow(WindowHandle window) {
  Record("SetForegroundWindow");
  return Alive(window);
}

WindowHandle SetFocus(WindowHandle window) {
  Record("SetFocus");
  WindowHandle previous = S().focus;
  if (Alive(window)) S().focus = window;
  return previous;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  if (!Alive(window) || rect == nullptr) return false;
  *rect = Rect{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (!Alive(window) || rect == nullptr) return false;
  *rect = window->frame;
  return true;
}

LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 (the context bit 29 says Alt is down) asks to close.
      if (wParam == static_cast<WParam>(VK_F4) && (lParam & (1 << 29)) != 0) {
        return Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      Record("DefWindowProc", Join("WM_SYSCOMMAND", Hex(wParam)));
      if ((wParam & 0xFFF0) == SC_CLOSE) return Send(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

// ------------------------------------------------------------ message queue ---

bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag) {
  return S().queue.Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, S().now);
}

bool TranslateMessage(const Message* message) {
  return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  return Send(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  Record("PostQuitMessage", std::to_string(exitCode));
  S().queue.PostQuit(exitCode);
}

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  script::PostInput(window, message, wParam, lParam);
  return true;
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (Record("SetTimer", Join(id, periodMs))) return 0;
  if (!Alive(window)) return 0;
  S().queue.SetTimer(window, id, periodMs, S().now);
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  Record("KillTimer", std::to_string(id));
  return S().queue.KillTimer(window, id);
}

std::uint32_t GetTickCount() { return S().now; }

// ------------------------------------------------------------ message boxes ---

int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
  Record("MessageBox", Join(Quote(text), Quote(caption), Hex(type)));
  S().boxes.push_back(script::MessageBoxRecord{text == nullptr ? "" : text, caption == nullptr ? "" : caption, type,
                                               owner});
  if (!S().answers.empty()) {
    const int answer = S().answers.front();
    S().answers.erase(S().answers.begin());
    return answer;
  }
  return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// ------------------------------------------------------------ display modes ---

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  if (mode == nullptr) {
    Record("ChangeDisplaySettings", Join("null", Hex(flags)));
    S().current = DisplayMode();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (Record("ChangeDisplaySettings",
             Join(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, Hex(mode->dmFields), Hex(flags))))
    return DISP_CHANGE_FAILED;
  for (const DisplayMode& available : S().modes) {
    const bool width = (mode->dmFields & DM_PELSWIDTH) == 0 || available.dmPelsWidth == mode->dmPelsWidth;
    const bool height = (mode->dmFields & DM_PELSHEIGHT) == 0 || available.dmPelsHeight == mode->dmPelsHeight;
    const bool bits = (mode->dmFields & DM_BITSPERPEL) == 0 || available.dmBitsPerPel == mode->dmBitsPerPel;
    if (width && height && bits) {
      S().current = *mode;
      return DISP_CHANGE_SUCCESSFUL;
    }
  }
  return DISP_CHANGE_BADMODE;
}

int ShowCursor(bool show) {
  Record("ShowCursor", show ? "true" : "false");
  S().cursorCount += show ? 1 : -1;
  return S().cursorCount;
}

// ---------------------------------------------------- device and GL context ---

DeviceContext GetDC(WindowHandle window) {
  if (Record("GetDC")) return nullptr;
  if (window == nullptr) return &g_screenDC;
  if (!Alive(window)) return nullptr;
  if (window->ownDC != nullptr) return window->ownDC;
  auto dc = std::make_unique<DeviceContextObject>();
  dc->window = window;
  S().deviceContexts.push_back(std::move(dc));
  return S().deviceContexts.back().get();
}

int ReleaseDC(WindowHandle window, DeviceContext dc) {
  if (Record("ReleaseDC")) return 0;
  if (dc == nullptr) return 0;
  if (dc == &g_screenDC) return 1;
  // A class's own device context stays with its window: releasing it is
  // allowed any number of times and changes nothing.
  if (window != nullptr && dc == window->ownDC) return 1;
  auto& list = S().deviceContexts;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == dc; });
  if (it == list.end() || (*it)->window != window) return 0;
  list.erase(it);
  return 1;
}

int ChoosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (descriptor == nullptr) return 0;
  if (Record("ChoosePixelFormat",
             Join(Hex(descriptor->dwFlags), static_cast<int>(descriptor->cColorBits),
                  static_cast<int>(descriptor->cDepthBits), static_cast<int>(descriptor->cStencilBits))))
    return 0;
  if (dc == nullptr) return 0;
  const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if ((descriptor->dwFlags & needed) != needed || descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  return 1;
}

bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (Record("SetPixelFormat", std::to_string(format))) return false;
  if (dc == nullptr || format <= 0 || dc->pixelFormat != 0) return false;
  dc->pixelFormat = format;
  if (descriptor != nullptr) dc->pixelFormatDescriptor = *descriptor;
  return true;
}

RenderContext CreateGLContext(DeviceContext dc) {
  if (Record("CreateGLContext")) return nullptr;
  if (dc == nullptr || dc->pixelFormat == 0) return nullptr;
  int width = 64, height = 64;
  if (dc->window != nullptr) {
    width = std::max(1, dc->window->client.right - dc->window->client.left);
    height = std::max(1, dc->window->client.bottom - dc->window->client.top);
  }
  auto rc = std::make_unique<RenderContextObject>();
  rc->dc = dc;
  rc->gl = std::make_unique<OffscreenGL>();
  if (!rc->gl->Create(width, height)) {
    std::fprintf(stderr, "scripted backend: no offscreen GL: %s\n", rc->gl->Error().c_str());
    return nullptr;
  }
  OffscreenGL::ReleaseCurrent();
  return rc.release();
}

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (Record("MakeGLContextCurrent", Join(dc == nullptr ? "null" : "dc", rc == nullptr ? "null" : "rc")))
    return false;
  if (rc == nullptr) {
    OffscreenGL::ReleaseCurrent();
    return true;
  }
  return dc != nullptr && rc->gl->MakeCurrent();
}

bool DeleteGLContext(RenderContext rc) {
  if (Record("DeleteGLContext")) return false;
  if (rc == nullptr) return false;
  delete rc;
  return true;
}

bool SwapBuffers(DeviceContext dc) {
  Record("SwapBuffers");
  if (dc == nullptr) return false;
  glFinish();
  return true;
}

}  // namespace plat
