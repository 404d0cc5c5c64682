// virtual_core.cpp - the virtual window system's windows, classes, queue,
// timers, display modes, cursor, device contexts and GL contexts, on the
// hooks of the backend that links it (virtual_window_system.h).
#include <algorithm>
#include <cstdio>

#include "platform/common/window_frame.h"
#include "platform/virtual/virtual_window_system.h"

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
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;
  std::vector<std::unique_ptr<DeviceContextObject>> deviceContexts;
  MessageQueue queue;
  WindowHandle focus = nullptr;
  RenderContext currentContext = nullptr;
  // Contexts made and not yet deleted, held as the system holds them (one whose
  // deletion fails stays until the process ends).
  std::vector<std::unique_ptr<RenderContextObject>> contexts;
  DisplayMode current;
  int cursorCount = 0;
};

State& S() {
  static State* state = new State;
  return *state;
}

InstanceObject g_module;
IconObject g_icon;
CursorObject g_cursor;
DeviceContextObject g_screenDC;

ClassRecord* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (ClassRecord& record : S().classes) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!virt::Alive(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

}  // namespace

// ------------------------------------------------------------------ state ---

namespace virt {

std::string Hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

std::string Quote(const char* text) { return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\""; }

MessageQueue& Queue() { return S().queue; }

WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window) {
  S().windows.push_back(std::move(window));
  return S().windows.back().get();
}

const std::vector<std::unique_ptr<WindowObject>>& AllWindows() { return S().windows; }

bool Alive(WindowHandle window) {
  if (window == nullptr) return false;
  for (const auto& w : S().windows) {
    if (w.get() == window) return !w->destroyed;
  }
  return false;
}

DisplayMode CurrentDisplayMode() { return S().current; }
int CursorCount() { return S().cursorCount; }

void ResetWindows() {
  State& s = S();
  s.current = DisplayMode();
  s.cursorCount = 0;
  s.classes.clear();
  for (auto& w : s.windows) w->destroyed = true;
  s.windows.clear();
  s.deviceContexts.clear();
  s.queue.Clear();
  s.focus = nullptr;
}

}  // namespace virt

using virt::Alive;
using virt::Call;
using virt::Hex;
using virt::Join;
using virt::Quote;

// ----------------------------------------------------- windows and classes ---

InstanceHandle GetModuleHandle(const char* name) {
  Call("GetModuleHandle", [&] { return Quote(name); });
  return name == nullptr ? &g_module : nullptr;
}

IconHandle LoadStockIcon(int id) {
  Call("LoadStockIcon", [&] { return std::to_string(id); });
  return &g_icon;
}

CursorHandle LoadStockCursor(int id) {
  Call("LoadStockCursor", [&] { return std::to_string(id); });
  return &g_cursor;
}

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (Call("RegisterClass", [&] {
        return windowClass == nullptr ? std::string("null")
                                      : Join(Quote(windowClass->className), Hex(windowClass->style));
      }))
    return 0;
  if (windowClass == nullptr || windowClass->className == nullptr || FindClass(windowClass->className) != nullptr)
    return 0;
  S().classes.push_back(ClassRecord{*windowClass, windowClass->className});
  return static_cast<std::uint16_t>(0xC000 + S().classes.size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
  if (Call("UnregisterClass", [&] { return Quote(className); })) return false;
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
  if (Call("CreateWindowEx",
           [&] { return Join(Hex(exStyle), Quote(className), Quote(title), Hex(style), x, y, width, height); }))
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
  WindowHandle handle = virt::AdoptWindow(std::move(window));
  Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (Call("DestroyWindow")) return false;
  if (!Alive(window)) return false;
  Send(window, WM_DESTROY, 0, 0);
  window->destroyed = true;
  window->visible = false;
  if (S().focus == window) S().focus = nullptr;
  S().queue.ForgetWindow(window);
  return true;
}

// Nothing can cover or minimise a virtual window: once shown it is active for
// good.
bool ShowWindow(WindowHandle window, int command) {
  Call("ShowWindow", [&] { return std::to_string(command); });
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
  Call("SetForegroundWindow");
  return Alive(window);
}

WindowHandle SetFocus(WindowHandle window) {
  Call("SetFocus");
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
      Call("DefWindowProc", [&] { return Join("WM_SYSCOMMAND", Hex(wParam)); });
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
  return S().queue.Peek(message, window, first, last, (removeFlag & PM_REMOVE) != 0, virt::TickCount());
}

bool TranslateMessage(const Message* message) {
  return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  return Send(message->window, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  Call("PostQuitMessage", [&] { return std::to_string(exitCode); });
  S().queue.PostQuit(exitCode);
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc) {
  if (Call("SetTimer", [&] { return Join(id, periodMs); })) return 0;
  if (!Alive(window)) return 0;
  S().queue.SetTimer(window, id, periodMs, virt::TickCount());
  return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  Call("KillTimer", [&] { return std::to_string(id); });
  return S().queue.KillTimer(window, id);
}

std::uint32_t GetTickCount() { return virt::TickCount(); }

// ------------------------------------------------------------ display modes ---

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  if (mode == nullptr) {
    Call("ChangeDisplaySettings", [&] { return Join("null", Hex(flags)); });
    S().current = DisplayMode();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (Call("ChangeDisplaySettings", [&] {
        return Join(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, Hex(mode->dmFields), Hex(flags));
      }))
    return DISP_CHANGE_FAILED;
  if (!virt::DisplayModeAvailable(*mode)) return DISP_CHANGE_BADMODE;
  S().current = *mode;
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(bool show) {
  Call("ShowCursor", [&] { return std::string(show ? "true" : "false"); });
  S().cursorCount += show ? 1 : -1;
  return S().cursorCount;
}

// ---------------------------------------------------- device and GL context ---

DeviceContext GetDC(WindowHandle window) {
  if (Call("GetDC")) return nullptr;
  if (window == nullptr) return &g_screenDC;
  if (!Alive(window)) return nullptr;
  if (window->ownDC != nullptr) return window->ownDC;
  auto dc = std::make_unique<DeviceContextObject>();
  dc->window = window;
  S().deviceContexts.push_back(std::move(dc));
  return S().deviceContexts.back().get();
}

int ReleaseDC(WindowHandle window, DeviceContext dc) {
  if (Call("ReleaseDC")) return 0;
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
  if (descriptor == nullptr) return 0;
  if (Call("ChoosePixelFormat", [&] {
        return Join(Hex(descriptor->dwFlags), static_cast<int>(descriptor->cColorBits),
                    static_cast<int>(descriptor->cDepthBits), static_cast<int>(descriptor->cStencilBits));
      }))
    return 0;
  if (dc == nullptr) return 0;
  const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if ((descriptor->dwFlags & needed) != needed || descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  return 1;
}

bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (Call("SetPixelFormat", [&] { return std::to_string(format); })) return false;
  if (dc == nullptr || !virt::PixelFormatAccepted(format) || dc->pixelFormat != 0) return false;
  dc->pixelFormat = format;
  if (descriptor != nullptr) dc->pixelFormatDescriptor = *descriptor;
  return true;
}

RenderContext CreateGLContext(DeviceContext dc) {
  if (Call("CreateGLContext")) return nullptr;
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
    std::fprintf(stderr, "%s: no offscreen GL: %s\n", virt::BackendName(), rc->gl->Error().c_str());
    return nullptr;
  }
  OffscreenGL::ReleaseCurrent();
  RenderContext handle = rc.get();
  S().contexts.push_back(std::move(rc));
  return handle;
}

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (Call("MakeGLContextCurrent",
           [&] { return Join(dc == nullptr ? "null" : "dc", rc == nullptr ? "null" : "rc"); }))
    return false;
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
  if (Call("DeleteGLContext")) return false;
  if (rc == nullptr) return false;
  std::vector<std::unique_ptr<RenderContextObject>>& contexts = S().contexts;
  const auto made = std::find_if(contexts.begin(), contexts.end(), [rc](const auto& c) { return c.get() == rc; });
  if (made == contexts.end()) return false;  // not a context of ours
  if (S().currentContext == rc) S().currentContext = nullptr;
  contexts.erase(made);
  return true;
}

bool SwapBuffers(DeviceContext dc) {
  Call("SwapBuffers");
  if (dc == nullptr) return false;
  virt::Present(dc, S().currentContext);
  return true;
}

}  // namespace plat
