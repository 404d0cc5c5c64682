// sdl_windows.cpp - window classes and top-level windows over SDL2, their input
// turned into messages, display-mode changes and the cursor.
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/window_frame.h"
#include "platform/sdl/sdl_internal.h"

namespace plat {

namespace sdl {
// Implemented in sdl_gl.cpp: the GL attributes a new window is made with.
void ApplyWindowGLAttributes(const PixelFormatDescriptor* descriptor);
// Implemented in display_mode_switch.cpp: a fullscreen window shown in `mode`,
// the display switched to it; null, and the display as it was, when the
// switch fails.
SDL_Window* CreateWindowInDisplayMode(const char* title, const SDL_DisplayMode& mode, std::uint32_t flags);
}  // namespace sdl

namespace {

struct ClassRecord {
  WindowClass windowClass;
  std::string name;
};

std::vector<ClassRecord>& Classes() {
  static std::vector<ClassRecord> classes;
  return classes;
}

std::vector<std::unique_ptr<WindowObject>>& TopLevels() {
  static std::vector<std::unique_ptr<WindowObject>> windows;
  return windows;
}

// The display mode set with CDS_FULLSCREEN, in force until restored. The mode
// is held by a fullscreen window of its size, shown black from the switch on;
// the program's first frameless window of that size takes it over.
bool g_modeChanged = false;
SDL_DisplayMode g_fullscreenMode{};
SDL_Window* g_modeHolder = nullptr;

void ReleaseModeHolder() {
  if (g_modeHolder != nullptr) SDL_DestroyWindow(g_modeHolder);
  g_modeHolder = nullptr;
}
int g_cursorCount = 0;

// The window the program last gave the keyboard focus to. SDL names the
// window of a key only once the focus has settled, a fifth of a second after
// the X server moved it; keys typed before then are this window's.
WindowHandle g_focusTarget = nullptr;

ClassRecord* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (ClassRecord& record : Classes()) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

WindowHandle FindBySdlId(std::uint32_t id) {
  for (auto& w : TopLevels()) {
    if (w->sdlWindowId == id) return w.get();
  }
  return nullptr;
}

bool IsTopLevel(WindowHandle window) {
  for (auto& w : TopLevels()) {
    if (w.get() == window) return true;
  }
  return false;
}

WindowHandle KeyWindow(std::uint32_t id) {
  if (id != 0) return FindBySdlId(id);
  return IsTopLevel(g_focusTarget) ? g_focusTarget : nullptr;
}

LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window == nullptr || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

void Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  sdl::Queue().Post(m);
}

int VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

void PostKey(WindowHandle window, const SDL_KeyboardEvent& key) {
  const int vk = VirtualKey(key.keysym.sym);
  if (vk == 0) return;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU || vk == VK_F1 + 9;  // Alt and F10 are system keys
  const bool down = key.type == SDL_KEYDOWN;
  std::uint32_t lParam = 1u | ((static_cast<std::uint32_t>(key.keysym.scancode) & 0xFF) << 16);
  if (alt && vk != VK_F1 + 9) lParam |= 1u << 29;
  if (key.repeat != 0 || !down) lParam |= 1u << 30;
  if (!down) lParam |= 1u << 31;
  const std::uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  Post(window, message, static_cast<WParam>(vk), static_cast<LParam>(lParam));
}

LParam ClientSize(SDL_Window* window) {
  int w = 0, h = 0;
  sdl::ShownSize(window, &w, &h);
  return MakeLParam(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
}

// While a window has the focus it is asked, as the desktop asks before the
// screen saver or power-saving starts, whether they may run; a window that
// answers without the default handling keeps them away.
bool g_screenSaverAllowed = true;

void AskAboutScreenSaver(WindowHandle window) {
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  const bool saverAllowed = g_screenSaverAllowed;
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  const bool powerAllowed = g_screenSaverAllowed;
  if (saverAllowed && powerAllowed) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

void HandleWindowEvent(WindowHandle window, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Post(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
      Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      Post(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
      Post(window, WM_SIZE, SIZE_RESTORED, ClientSize(window->sdlWindow));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Post(window, WM_SIZE, SIZE_RESTORED, ClientSize(window->sdlWindow));
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      window->focused = true;
      Post(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
      AskAboutScreenSaver(window);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      window->focused = false;
      if (g_focusTarget == window) g_focusTarget = nullptr;
      const bool minimised = (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MINIMIZED) != 0;
      Post(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, minimised ? 1 : 0), 0);
      SDL_EnableScreenSaver();
      break;
    }
    default:
      break;
  }
}

bool FindDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t fields,
                     SDL_DisplayMode* found) {
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    const std::uint32_t modeBits = SDL_BITSPERPIXEL(mode.format);
    // 32-bit pixels holding 24 bits of colour answer a request for 32 bits.
    const bool bitsMatch = modeBits == bits || (bits == 32 && SDL_BYTESPERPIXEL(mode.format) == 4);
    if ((fields & DM_PELSWIDTH) != 0 && static_cast<std::uint32_t>(mode.w) != width) continue;
    if ((fields & DM_PELSHEIGHT) != 0 && static_cast<std::uint32_t>(mode.h) != height) continue;
    if ((fields & DM_BITSPERPEL) != 0 && !bitsMatch) continue;
    *found = mode;
    return true;
  }
  return false;
}

}  // namespace

namespace sdl {

void PumpSdlEvents() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (WindowHandle window = KeyWindow(event.key.windowID)) PostKey(window, event.key);
        break;
      case SDL_WINDOWEVENT:
        if (WindowHandle window = FindBySdlId(event.window.windowID)) HandleWindowEvent(window, event.window);
        break;
      default:
        break;  // SDL_QUIT and the rest: the close box arrives as a window event
    }
  }
}

// Replaces a window's SDL window with one made under new GL attributes; only
// done before the program first shows the window. A fullscreen window already
// holding the display's mode is replaced by one that holds it too, so the
// display stays in the mode throughout.
bool RecreateSdlWindow(WindowHandle window, const PixelFormatDescriptor* descriptor) {
  if (window == nullptr || window->sdlWindow == nullptr || window->visible) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdlWindow, &x, &y);
  ShownSize(window->sdlWindow, &w, &h);
  const Uint32 oldFlags = SDL_GetWindowFlags(window->sdlWindow);
  const Uint32 flags = oldFlags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  ApplyWindowGLAttributes(descriptor);
  SDL_Window* replacement = nullptr;
  if (window->fullscreen && (oldFlags & SDL_WINDOW_SHOWN) != 0) {
    replacement = CreateWindowInDisplayMode(window->title.c_str(), g_fullscreenMode, flags | SDL_WINDOW_OPENGL);
  } else {
    replacement = SDL_CreateWindow(window->title.c_str(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (replacement != nullptr && window->fullscreen) SDL_SetWindowDisplayMode(replacement, &g_fullscreenMode);
  }
  if (replacement == nullptr) return false;
  SDL_DestroyWindow(window->sdlWindow);
  window->sdlWindow = replacement;
  window->sdlWindowId = SDL_GetWindowID(replacement);
  return true;
}

}  // namespace sdl

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (windowClass == nullptr || windowClass->className == nullptr || windowClass->windowProc == nullptr) return 0;
  if (FindClass(windowClass->className) != nullptr) return 0;
  Classes().push_back(ClassRecord{*windowClass, windowClass->className});
  return static_cast<std::uint16_t>(0xC000 + Classes().size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
  auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ClassRecord& r) { return className != nullptr && r.name == className; });
  if (it == classes.end()) return false;
  for (auto& w : TopLevels()) {
    if (w->className == it->name) return false;  // a window of the class still exists
  }
  classes.erase(it);
  return true;
}

WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle, void*, InstanceHandle, void*) {
  ClassRecord* record = FindClass(className);
  if (record == nullptr || !sdl::EnsureVideo()) return nullptr;

  auto window = std::make_unique<WindowObject>();
  window->kind = WindowObject::Kind::TopLevel;
  window->className = className;
  window->title = title == nullptr ? "" : title;
  window->style = style;
  window->exStyle = exStyle;
  window->proc = record->windowClass.windowProc;

  const Rect insets = FrameInsets(style, exStyle);
  const int clientWidth = std::max(1, width - insets.left - insets.right);
  const int clientHeight = std::max(1, height - insets.top - insets.bottom);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  const bool popup = (style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0;
  if (popup) flags |= SDL_WINDOW_BORDERLESS;
  if ((style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
  // A frameless window covering the changed display mode is the fullscreen window.
  window->fullscreen = popup && g_modeChanged && clientWidth == g_fullscreenMode.w &&
                       clientHeight == g_fullscreenMode.h;
  if (window->fullscreen) flags |= SDL_WINDOW_FULLSCREEN;

  if (window->fullscreen && g_modeHolder != nullptr) {
    // The window that holds the mode since the switch becomes this one.
    window->sdlWindow = g_modeHolder;
    g_modeHolder = nullptr;
    SDL_SetWindowTitle(window->sdlWindow, window->title.c_str());
  } else {
    sdl::ApplyWindowGLAttributes(nullptr);
    window->sdlWindow =
        SDL_CreateWindow(window->title.c_str(), x + insets.left, y + insets.top, clientWidth, clientHeight, flags);
    if (window->sdlWindow == nullptr) {
      std::fprintf(stderr, "pelorama: window not made: %s\n", SDL_GetError());
      return nullptr;
    }
    if (window->fullscreen) SDL_SetWindowDisplayMode(window->sdlWindow, &g_fullscreenMode);
  }
  window->sdlWindowId = SDL_GetWindowID(window->sdlWindow);
  SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);

  if ((record->windowClass.style & CS_OWNDC) != 0) {
    window->ownDC = new DeviceContextObject;
    window->ownDC->window = window.get();
  }
  TopLevels().push_back(std::move(window));
  WindowHandle handle = TopLevels().back().get();
  Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (!IsTopLevel(window)) return false;
  Send(window, WM_DESTROY, 0, 0);
  sdl::Queue().ForgetWindow(window);
  if (g_focusTarget == window) g_focusTarget = nullptr;
  if (window->sdlWindow != nullptr) SDL_DestroyWindow(window->sdlWindow);
  delete window->ownDC;
  auto& windows = TopLevels();
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; }),
                windows.end());
  return true;
}

bool ShowWindow(WindowHandle window, int command) {
  if (!IsTopLevel(window)) return false;
  const bool wasVisible = window->visible;
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(window->sdlWindow);
      window->visible = false;
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      SDL_MinimizeWindow(window->sdlWindow);
      break;
    case SW_RESTORE:
      SDL_RestoreWindow(window->sdlWindow);
      break;
    default:
      break;
  }
  if (!wasVisible) {
    SDL_ShowWindow(window->sdlWindow);
    window->visible = true;
    // As on the desktop, showing a new window activates it and reports its
    // client size, before ShowWindow returns.
    Send(window, WM_SHOWWINDOW, 1, 0);
    Send(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
    Send(window, WM_SIZE, SIZE_RESTORED, ClientSize(window->sdlWindow));
  }
  return wasVisible;
}

bool SetForegroundWindow(WindowHandle window) {
  if (!IsTopLevel(window)) return false;
  SDL_RaiseWindow(window->sdlWindow);
  return true;
}

WindowHandle SetFocus(WindowHandle window) {
  WindowHandle previous = nullptr;
  for (auto& w : TopLevels()) {
    if (w->focused) previous = w.get();
  }
  if (IsTopLevel(window)) {
    SDL_SetWindowInputFocus(window->sdlWindow);
    g_focusTarget = window;
  }
  return previous;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  if (!IsTopLevel(window) || rect == nullptr) return false;
  int w = 0, h = 0;
  sdl::ShownSize(window->sdlWindow, &w, &h);
  *rect = Rect{0, 0, w, h};
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (!IsTopLevel(window) || rect == nullptr) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdlWindow, &x, &y);
  sdl::ShownSize(window->sdlWindow, &w, &h);
  const Rect insets = FrameInsets(window->style, window->exStyle);
  *rect = Rect{x - insets.left, y - insets.top, x + w + insets.right, y + h + insets.bottom};
  return true;
}

LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<WParam>(VK_F4) && (lParam & (1 << 29)) != 0) {
        return Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          return Send(window, WM_CLOSE, 0, 0);
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
          g_screenSaverAllowed = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  if (mode == nullptr) {
    // Back to the desktop's own mode: fullscreen windows leave fullscreen.
    ReleaseModeHolder();
    g_modeChanged = false;
    for (auto& w : TopLevels()) {
      if (w->fullscreen && w->sdlWindow != nullptr) SDL_SetWindowFullscreen(w->sdlWindow, 0);
      w->fullscreen = false;
    }
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!sdl::EnsureVideo()) return DISP_CHANGE_FAILED;
  SDL_DisplayMode found{};
  if (!FindDisplayMode(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmFields, &found)) {
    return DISP_CHANGE_BADMODE;
  }
  if ((flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_SUCCESSFUL;
  // The switch is made now, and its outcome is the answer: a mode the display
  // lists yet cannot show is refused here, before any window depends on it.
  ReleaseModeHolder();
  sdl::ApplyWindowGLAttributes(nullptr);
  SDL_Window* holder = sdl::CreateWindowInDisplayMode("", found, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
  if (holder == nullptr) {
    g_modeChanged = false;
    return DISP_CHANGE_FAILED;
  }
  g_modeHolder = holder;
  g_fullscreenMode = found;
  g_modeChanged = true;
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(bool show) {
  g_cursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_cursorCount;
}

}  // namespace plat
