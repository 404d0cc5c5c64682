// sdl_windows.cpp - the real backend's driver of the window manager
// (common/window_driver.h): top-level windows as SDL2 windows, their events
// and keys turned into the manager's calls, display-mode changes, the cursor
// and the screen saver.
#include <SDL.h>

#include "platform/common/window_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace plat {

namespace sdl {
// Implemented in display_mode_switch.cpp: a fullscreen window shown in `mode`,
// the display switched to it; null, and the display as it was, when the
// switch fails.
SDL_Window* CreateWindowInDisplayMode(const char* title, const SDL_DisplayMode& mode, std::uint32_t flags);
}  // namespace sdl

namespace {

// The display mode set with CDS_FULLSCREEN, in force until restored. The mode
// is held by a fullscreen window of its size, shown black from the switch on;
// the program's first frameless window of that size takes it over.
SDL_DisplayMode g_fullscreenMode{};
SDL_Window* g_modeHolder = nullptr;

void ReleaseModeHolder() {
  if (g_modeHolder != nullptr) SDL_DestroyWindow(g_modeHolder);
  g_modeHolder = nullptr;
}

// The window the program last gave the keyboard focus to. SDL names the
// window of a key only once the focus has settled, a fifth of a second after
// the X server moved it; keys typed before then are this window's.
WindowHandle g_focusTarget = nullptr;

WindowHandle FindBySdlId(std::uint32_t id) {
  if (id == 0) return nullptr;
  for (const auto& w : wm::AllWindows()) {
    if (!w->destroyed && w->sdlWindowId == id) return w.get();
  }
  return nullptr;
}

WindowHandle KeyWindow(std::uint32_t id) {
  if (id != 0) return FindBySdlId(id);
  return wm::IsTopLevel(g_focusTarget) ? g_focusTarget : nullptr;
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

void HandleWindowEvent(WindowHandle window, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      wm::SurfaceClosed(window);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      wm::SurfaceMinimised(window);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      wm::SurfaceRestored(window);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      wm::SurfaceResized(window);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      wm::FocusGained(window);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (g_focusTarget == window) g_focusTarget = nullptr;
      wm::FocusLost(window, (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MINIMIZED) != 0);
      break;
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

void PumpSdlEvents() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (WindowHandle window = KeyWindow(event.key.windowID)) {
          const SDL_Keysym& key = event.key.keysym;
          wm::KeyPressed(window, VirtualKey(key.sym), event.key.type == SDL_KEYDOWN, event.key.repeat != 0,
                         (key.mod & KMOD_ALT) != 0, key.scancode);
        }
        break;
      case SDL_WINDOWEVENT:
        if (WindowHandle window = FindBySdlId(event.window.windowID)) HandleWindowEvent(window, event.window);
        break;
      default:
        break;  // SDL_QUIT and the rest: the close box arrives as a window event
    }
  }
}

}  // namespace

namespace sdl {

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

// ------------------------------------------------------------- the driver ---

namespace {

bool CreateSurface(WindowHandle window) {
  if (!sdl::EnsureVideo()) return false;
  const Rect& client = window->client;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  const std::uint32_t style = window->style;
  if ((style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0) flags |= SDL_WINDOW_BORDERLESS;
  if ((style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
  if (window->fullscreen) flags |= SDL_WINDOW_FULLSCREEN;

  if (window->fullscreen && g_modeHolder != nullptr) {
    // The window that holds the mode since the switch becomes this one.
    window->sdlWindow = g_modeHolder;
    g_modeHolder = nullptr;
    SDL_SetWindowTitle(window->sdlWindow, window->title.c_str());
  } else {
    sdl::ApplyWindowGLAttributes(nullptr);
    window->sdlWindow = SDL_CreateWindow(window->title.c_str(), client.left, client.top, client.right - client.left,
                                         client.bottom - client.top, flags);
    if (window->sdlWindow == nullptr) {
      std::fprintf(stderr, "pelorama: window not made: %s\n", SDL_GetError());
      return false;
    }
    if (window->fullscreen) SDL_SetWindowDisplayMode(window->sdlWindow, &g_fullscreenMode);
  }
  window->sdlWindowId = SDL_GetWindowID(window->sdlWindow);
  return true;
}

void DestroySurface(WindowHandle window) {
  if (g_focusTarget == window) g_focusTarget = nullptr;
  if (window->sdlWindow != nullptr) SDL_DestroyWindow(window->sdlWindow);
  window->sdlWindow = nullptr;
  window->sdlWindowId = 0;
}

bool ShowSurface(WindowHandle window, int command) {
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(window->sdlWindow);
      return false;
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
  if (!window->visible) SDL_ShowWindow(window->sdlWindow);
  return false;  // the focus arrives as an event, once the window manager gives it
}

void RaiseSurface(WindowHandle window) { SDL_RaiseWindow(window->sdlWindow); }

void FocusSurface(WindowHandle window) {
  SDL_SetWindowInputFocus(window->sdlWindow);
  g_focusTarget = window;
}

bool SurfaceClientRect(WindowHandle window, Rect* client) {
  if (window->sdlWindow == nullptr) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdlWindow, &x, &y);
  sdl::ShownSize(window->sdlWindow, &w, &h);
  *client = Rect{x, y, x + w, y + h};
  return true;
}

void LeaveFullscreen(WindowHandle window) {
  if (window->sdlWindow != nullptr) SDL_SetWindowFullscreen(window->sdlWindow, 0);
}

}  // namespace

long driver::ChangeDisplayMode(const DisplayMode* mode, bool set) {
  if (mode == nullptr) {
    ReleaseModeHolder();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!sdl::EnsureVideo()) return DISP_CHANGE_FAILED;
  SDL_DisplayMode found{};
  if (!FindDisplayMode(mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmFields, &found)) {
    return DISP_CHANGE_BADMODE;
  }
  if (!set) return DISP_CHANGE_SUCCESSFUL;
  ReleaseModeHolder();
  sdl::ApplyWindowGLAttributes(nullptr);
  SDL_Window* holder = sdl::CreateWindowInDisplayMode("", found, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
  if (holder == nullptr) return DISP_CHANGE_FAILED;
  g_modeHolder = holder;
  g_fullscreenMode = found;
  return DISP_CHANGE_SUCCESSFUL;
}

namespace {

void ShowPointer(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void HoldScreenAwake(bool hold) {
  if (hold) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

void PumpEvents() {
  sdl::PumpGtk();
  PumpSdlEvents();
}

}  // namespace

void FillDriver(WindowDriver& d) {
  d.createSurface = CreateSurface;
  d.destroySurface = DestroySurface;
  d.showSurface = ShowSurface;
  d.raiseSurface = RaiseSurface;
  d.focusSurface = FocusSurface;
  d.surfaceClientRect = SurfaceClientRect;
  d.leaveFullscreen = LeaveFullscreen;
  d.showPointer = ShowPointer;
  d.holdScreenAwake = HoldScreenAwake;
  d.pumpEvents = PumpEvents;
  d.applyPixelFormat = sdl::ApplyPixelFormat;
  d.dialogs = &sdl::kGtkDialogs;
}

}  // namespace plat
