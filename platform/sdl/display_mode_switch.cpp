// display_mode_switch.cpp - the real change of the display mode behind
// ChangeDisplaySettings: a fullscreen window is shown in the mode, and the
// switch counts only when the display is then in that mode. Where the display
// never changes its mode (a Wayland compositor), the window is the screen's
// own size instead, standing for one of the mode's size whose frames are
// scaled to the screen (scaled_frame.cpp).
//
// SDL makes the switch when a fullscreen window is shown and keeps its outcome
// to itself. On X11 a switch the server refuses (a mode it no longer offers for
// the output, say) is an X error, which would end the program; it is caught
// here instead, and since SDL has by then switched the screen's output off,
// the screen's own configuration is put back. Depends on SDL2, and on Xlib and
// XRandR when SDL runs on X11.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace plat::sdl {
namespace {

int g_xErrors = 0;

int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

// X errors raised between construction and Finish are counted, not fatal.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    if (display_ == nullptr) return;
    XSync(display_, False);
    g_xErrors = 0;
    previous_ = XSetErrorHandler(CountXError);
  }
  ~XErrorTrap() { Finish(); }
  // Whether any error came; the program's own handler is back afterwards.
  bool Finish() {
    if (display_ == nullptr) return false;
    XSync(display_, False);
    XSetErrorHandler(previous_);
    display_ = nullptr;
    return g_xErrors != 0;
  }

 private:
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// The screen's configuration: its size and what every output controller shows.
struct ScreenConfiguration {
  struct Controller {
    RRCrtc id;
    int x, y;
    RRMode mode;
    Rotation rotation;
    std::vector<RROutput> outputs;
  };
  int width = 0, height = 0, widthMm = 0, heightMm = 0;
  std::vector<Controller> controllers;
};

Display* X11DisplayOf(SDL_Window* window) {
  if (std::strcmp(SDL_GetCurrentVideoDriver() == nullptr ? "" : SDL_GetCurrentVideoDriver(), "x11") != 0) {
    return nullptr;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  int event = 0, error = 0;
  if (!XRRQueryExtension(info.info.x11.display, &event, &error)) return nullptr;
  return info.info.x11.display;
}

ScreenConfiguration ReadConfiguration(Display* display) {
  ScreenConfiguration configuration;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  configuration.width = DisplayWidth(display, screen);
  configuration.height = DisplayHeight(display, screen);
  configuration.widthMm = DisplayWidthMM(display, screen);
  configuration.heightMm = DisplayHeightMM(display, screen);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return configuration;
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (crtc == nullptr) continue;
    configuration.controllers.push_back({resources->crtcs[i], crtc->x, crtc->y, crtc->mode, crtc->rotation,
                                         std::vector<RROutput>(crtc->outputs, crtc->outputs + crtc->noutput)});
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return configuration;
}

bool SameConfiguration(const ScreenConfiguration& a, const ScreenConfiguration& b) {
  if (a.width != b.width || a.height != b.height || a.controllers.size() != b.controllers.size()) return false;
  for (std::size_t i = 0; i < a.controllers.size(); ++i) {
    const auto& p = a.controllers[i];
    const auto& q = b.controllers[i];
    if (p.id != q.id || p.x != q.x || p.y != q.y || p.mode != q.mode || p.rotation != q.rotation ||
        p.outputs != q.outputs) {
      return false;
    }
  }
  return true;
}

void RestoreConfiguration(Display* display, const ScreenConfiguration& saved) {
  if (SameConfiguration(ReadConfiguration(display), saved)) return;
  XErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return;
  // Every controller off, the screen's size back, then each controller's own
  // mode, so no step asks for a screen that its controllers do not fit.
  XGrabServer(display);
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRSetCrtcConfig(display, resources, resources->crtcs[i], CurrentTime, 0, 0, 0, RR_Rotate_0, nullptr, 0);
  }
  XRRSetScreenSize(display, root, saved.width, saved.height, saved.widthMm, saved.heightMm);
  for (const auto& c : saved.controllers) {
    std::vector<RROutput> outputs = c.outputs;
    XRRSetCrtcConfig(display, resources, c.id, CurrentTime, c.x, c.y, c.mode, c.rotation,
                     outputs.empty() ? nullptr : outputs.data(), static_cast<int>(outputs.size()));
  }
  XUngrabServer(display);
  XRRFreeScreenResources(resources);
  if (trap.Finish()) std::fprintf(stderr, "pelorama: the display's own mode could not be put back\n");
}

bool DisplayIsIn(SDL_Window* window, const SDL_DisplayMode& mode) {
  SDL_DisplayMode current{};
  const int display = SDL_GetWindowDisplayIndex(window);
  return display >= 0 && SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w == mode.w &&
         current.h == mode.h && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// A Wayland compositor keeps the display's own mode for good. SDL lists the
// usual smaller modes there too, but would show one stretched over the whole
// screen; the show is shown instead in a fullscreen window of the screen's own
// size, its frames drawn at the mode's size and scaled with their aspect kept
// (scaled_frame.cpp).
bool DisplayScalesModes() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The size a scaled window stands for, kept with the SDL window itself
// (width and height packed in the data pointer, never null).
constexpr const char* kScaledSize = "pelorama-scaled-size";

SDL_Window* CreateScaledFullscreenWindow(const char* title, const SDL_DisplayMode& mode, std::uint32_t flags) {
  flags = (flags & ~static_cast<std::uint32_t>(SDL_WINDOW_SHOWN)) | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN;
  SDL_Window* window = SDL_CreateWindow(title, 0, 0, mode.w, mode.h, flags);
  if (window == nullptr) {
    std::fprintf(stderr, "pelorama: window not made: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowData(window, kScaledSize,
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(mode.w) << 16 | static_cast<std::uintptr_t>(mode.h)));
  SDL_ShowWindow(window);
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return window;
  std::fprintf(stderr, "pelorama: no fullscreen window for %d x %d scaled\n", mode.w, mode.h);
  SDL_DestroyWindow(window);
  return nullptr;
}

}  // namespace

SDL_Window* CreateWindowInDisplayMode(const char* title, const SDL_DisplayMode& mode, std::uint32_t flags) {
  if (DisplayScalesModes()) return CreateScaledFullscreenWindow(title, mode, flags);
  flags = (flags & ~static_cast<std::uint32_t>(SDL_WINDOW_SHOWN)) | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN;
  SDL_Window* window = SDL_CreateWindow(title, 0, 0, mode.w, mode.h, flags);
  if (window == nullptr) {
    std::fprintf(stderr, "pelorama: window not made: %s\n", SDL_GetError());
    return nullptr;
  }
  if (SDL_SetWindowDisplayMode(window, &mode) != 0) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  Display* x11 = X11DisplayOf(window);
  ScreenConfiguration saved;
  if (x11 != nullptr) saved = ReadConfiguration(x11);
  XErrorTrap trap(x11);
  SDL_ClearError();
  SDL_ShowWindow(window);  // the switch happens here
  const bool xError = trap.Finish();
  if (!xError && DisplayIsIn(window, mode)) return window;

  const char* why = SDL_GetError();
  std::fprintf(stderr, "pelorama: the display did not change to %d x %d%s%s\n", mode.w, mode.h,
               why != nullptr && *why != '\0' ? ": " : "", why != nullptr ? why : "");
  SDL_DestroyWindow(window);
  if (x11 != nullptr) RestoreConfiguration(x11, saved);
  return nullptr;
}

bool ScaledSize(SDL_Window* window, int* width, int* height) {
  const auto size = window == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(SDL_GetWindowData(window, kScaledSize));
  if (size == 0) return false;
  *width = static_cast<int>(size >> 16);
  *height = static_cast<int>(size & 0xFFFF);
  return true;
}

void ShownSize(SDL_Window* window, int* width, int* height) {
  if (!ScaledSize(window, width, height)) SDL_GetWindowSize(window, width, height);
}


}  // namespace plat::sdl
