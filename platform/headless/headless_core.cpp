// headless_core.cpp - the headless backend's windows, queue, timers, virtual
// clock, message boxes, display modes, cursor, device contexts and GL
// contexts. A window's GL context is an offscreen pbuffer of its client size;
// presenting a frame hands it to the frame sink and moves the clock on.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/common/window_frame.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace plat {

struct InstanceObject {};
struct IconObject {};
struct CursorObject {};

namespace {

// The tick count starts well past zero, as on a machine that has been up for an
// hour: the FPS line's first update relies on the count being far above one
// second.
constexpr std::uint32_t kTickCountAtStart = 3600000;

struct ClassRecord {
  WindowClass windowClass;
  std::string name;
};

struct State {
  // Virtual time: microseconds at the last change of rate, plus frames since.
  int framesPerSecond = 60;
  std::uint64_t baseMicros = 0;
  std::uint64_t framesSinceBase = 0;
  std::uint64_t framesPresented = 0;
  headless::FrameSink sink;

  std::vector<int> dialogClicks;
  std::vector<std::string> boxes;
  DisplayMode current;
  int cursorCount = 0;
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::vector<std::unique_ptr<DeviceContextObject>> deviceContexts;
  MessageQueue queue;
  WindowHandle focus = nullptr;
  RenderContext currentContext = nullptr;
};

State& S() {
  static State* state = new State;
  return *state;
}

InstanceObject g_module;
IconObject g_icon;
CursorObject g_cursor;
DeviceContextObject g_screenDC;

std::uint32_t NowMs() {
  return kTickCountAtStart + static_cast<std::uint32_t>(headless::internal::NowMicros() / 1000);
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

// The display modes of the setup dialog, at each of its depths.
bool ModeAvailable(const DisplayMode& mode) {
  static const std::uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}};
  static const std::uint32_t depths[] = {32, 24, 16};
  for (const auto& size : sizes) {
    for (std::uint32_t bits : depths) {
      const bool width = (mode.dmFields & DM_PELSWIDTH) == 0 || mode.dmPelsWidth == size[0];
      const bool height = (mode.dmFields & DM_PELSHEIGHT) == 0 || mode.dmPelsHeight == size[1];
      const bool depth = (mode.dmFields & DM_BITSPERPEL) == 0 || mode.dmBitsPerPel == bits;
      if (width && height && depth) return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- control ---

namespace headless {

void SetFrameSink(FrameSink sink) { S().sink = std::move(sink); }

void SetFramesPerSecond(int frames) {
  if (frames < 1) frames = 1;
  State& s = S();
  s.baseMicros = internal::NowMicros();
  s.framesSinceBase = 0;
  s.framesPerSecond = frames;
}

int FramesPerSecond() { return S().framesPerSecond; }
std::uint64_t ClockMicros() { return internal::NowMicros(); }
std::uint64_t FramesPresented() { return S().framesPresented; }
void SetDialogClicks(std::vector<int> controlIds) { S().dialogClicks = std::move(controlIds); }
const std::vector<std::string>& MessageBoxes() { return S().boxes; }

namespace internal {

MessageQueue& Queue() { return S().queue; }

WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window) {
  S().windows.push_back(std::move(window));
  return S().windows.back().get();
}

std::vector<int> TakeDialogClicks() { return std::exchange(S().dialogClicks, {}); }

// Computed from the frame count, so every second holds exactly the same
// number of frames however the division rounds.
std::uint64_t NowMicros() {
  const State& s = S();
  return s.baseMicros + s.framesSinceBase * 1000000u / static_cast<std::uint64_t>(s.framesPerSecond);
}

}  // namespace internal
}  // namespace headless

// ----------------------------------------------------- windows and classes ---

InstanceHandle GetModuleHandle(const char* name) { return name == nullptr ? &g_module : nullptr; }
IconHandle LoadStockIcon(int) { return &g_icon; }
CursorHandle LoadStockCursor(int) { return &g_cursor; }

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (windowClass == nullptr || windowClass->className == nullptr || FindClass(windowClass->className) != nullptr)
    return 0;
  S().classes.push_back(ClassRecord{*windowClass, windowClass->className});
  return static_cast<std::uint16_t>(0xC000 + S().classes.size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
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
  WindowHandle handle = headless::internal::AdoptWindow(std::move(window));
  Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (!Alive(window)) return false;
  Send(window, WM_DESTROY, 0, 0);
  window->destroyed = true;
  window->visible = false;
  if (S().focus == window) S().focus = nullptr;
  S().queue.ForgetWindow(window);
  return true;
}

// Nothing can cover or minimise an offscreen window: once shown it is active
// for good.
bool ShowWindow(WindowHandle window, int command) {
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

bool SetForegroundWindow(WindowHandle window) { return Alive(window); }

WindowHandle SetFocus(WindowHandle window) {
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
  return S().queue.Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, NowMs());
}

bool TranslateMessage(const Message* message) {
  return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  return Send(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) { S().queue.PostQuit(exitCode); }

bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window != nullptr && !Alive(window)) return false;
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = NowMs();
  S().queue.Post(m);
  return true;
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (!Alive(window)) return 0;
  S().queue.SetTimer(window, id, periodMs, NowMs());
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) { return S().queue.KillTimer(window, id); }

std::uint32_t GetTickCount() { return NowMs(); }

// ------------------------------------------------------------ message boxes ---

// Nobody is there to read a box: its text goes to standard error and it is
// answered as Enter would answer it, with the first button.
int MessageBox(WindowHandle, const char* text, const char* caption, std::uint32_t type) {
  std::string line = std::string(caption == nullptr ? "" : caption) + ": " + (text == nullptr ? "" : text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "%s\n", line.c_str());
  S().boxes.push_back(line);
  return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// ------------------------------------------------------------ display modes ---

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t) {
  if (mode == nullptr) {
    S().current = DisplayMode();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!ModeAvailable(*mode)) return DISP_CHANGE_BADMODE;
  S().current = *mode;
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(bool show) {
  S().cursorCount += show ? 1 : -1;
  return S().cursorCount;
}

// ---------------------------------------------------- device and GL context ---

DeviceContext GetDC(WindowHandle window) {
  if (window == nullptr) return &g_screenDC;
  if (!Alive(window)) return nullptr;
  if (window->ownDC != nullptr) return window->ownDC;
  auto dc = std::make_unique<DeviceContextObject>();
  dc->window = window;
  S().deviceContexts.push_back(std::move(dc));
  return S().deviceContexts.back().get();
}

int ReleaseDC(WindowHandle window, DeviceContext dc) {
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

// One format: RGBA8 with depth and stencil, which every request for a
// window-drawing GL format gets.
int ChoosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (dc == nullptr || descriptor == nullptr) return 0;
  const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if ((descriptor->dwFlags & needed) != needed || descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  return 1;
}

bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (dc == nullptr || format != 1 || dc->pixelFormat != 0) return false;
  dc->pixelFormat = format;
  if (descriptor != nullptr) dc->pixelFormatDescriptor = *descriptor;
  return true;
}

RenderContext CreateGLContext(DeviceContext dc) {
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
    std::fprintf(stderr, "headless backend: no offscreen GL: %s\n", rc->gl->Error().c_str());
    return nullptr;
  }
  OffscreenGL::ReleaseCurrent();
  return rc.release();
}

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (rc == nullptr) {
    OffscreenGL::ReleaseCurrent();
    S().currentContext = nullptr;
    return true;
  }
  if (dc == nullptr || !rc->gl->MakeCurrent()) return false;
  rc->dc = dc;
  S().currentContext = rc;
  return true;
}

bool DeleteGLContext(RenderContext rc) {
  if (rc == nullptr) return false;
  if (S().currentContext == rc) S().currentContext = nullptr;
  delete rc;
  return true;
}

// The frame is finished: read it back, hand it over, and let one frame's worth
// of virtual time pass.
bool SwapBuffers(DeviceContext dc) {
  if (dc == nullptr) return false;
  State& s = S();
  RenderContext rc = s.currentContext;
  if (rc != nullptr && rc->dc == dc) {
    if (s.sink) {
      const std::vector<unsigned char> pixels = rc->gl->ReadPixels();
      headless::PresentedFrame frame;
      frame.rgba = pixels.data();
      frame.width = rc->gl->Width();
      frame.height = rc->gl->Height();
      frame.index = s.framesPresented;
      frame.clockMicros = headless::internal::NowMicros();
      s.sink(frame);
    } else {
      glFinish();
    }
  }
  ++s.framesPresented;
  ++s.framesSinceBase;
  return true;
}

}  // namespace plat
