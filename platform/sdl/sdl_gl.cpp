// sdl_gl.cpp - pixel formats on SDL windows, GL rendering contexts and buffer
// swaps over SDL2's GL support. Swaps keep the display's pace where the driver
// does not sync them (frame_pacer.h).
#include <SDL.h>

#include "platform/common/frame_pacer.h"
#include "platform/sdl/sdl_internal.h"

namespace plat {

struct RenderContextObject {
  SDL_GLContext context = nullptr;
  WindowHandle window = nullptr;
  // Its frames, for a window that the display shows scaled; made when the
  // context is first made current.
  sdl::ScaledFrame* scaled = nullptr;
};

namespace {

struct GLAttributes {
  int red = 8, green = 8, blue = 8, alpha = 0, depth = 16, stencil = 1, doubleBuffer = 1;
  bool operator==(const GLAttributes& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha && depth == o.depth &&
           stencil == o.stencil && doubleBuffer == o.doubleBuffer;
  }
};

// The attributes new windows are made with, before any pixel format is set.
const GLAttributes kDefaultAttributes{};

GLAttributes AttributesFor(const PixelFormatDescriptor& d) {
  GLAttributes a;
  if (d.cColorBits <= 16) {
    a.red = 5;
    a.green = 6;
    a.blue = 5;
  }
  a.alpha = d.cAlphaBits;
  a.depth = d.cDepthBits;
  a.stencil = d.cStencilBits;
  a.doubleBuffer = (d.dwFlags & PFD_DOUBLEBUFFER) != 0 ? 1 : 0;
  return a;
}

RenderContextObject* g_currentContext = nullptr;

// One context is current at a time, and the pace belongs to it.
FramePacer& Pacer() {
  static FramePacer pacer;
  return pacer;
}

// The refresh rate of the mode the window is shown in; 0 when not known.
int RefreshRateOf(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    if (SDL_GetWindowDisplayMode(window, &mode) == 0) return mode.refresh_rate;
  }
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) return mode.refresh_rate;
  return 0;
}

// Whether a swap on this window shows the driver's pace: not while nothing of
// the window is on the screen.
bool OnScreen(SDL_Window* window) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

}  // namespace

namespace sdl {

void ApplyWindowGLAttributes(const PixelFormatDescriptor* descriptor) {
  const GLAttributes a = descriptor == nullptr ? kDefaultAttributes : AttributesFor(*descriptor);
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer);
}

bool ApplyPixelFormat(DeviceContext dc, int, const PixelFormatDescriptor* descriptor) {
  if (dc->window == nullptr || descriptor == nullptr) return false;
  return AttributesFor(*descriptor) == kDefaultAttributes || RecreateSdlWindow(dc->window, descriptor);
}

}  // namespace sdl

RenderContext CreateGLContext(DeviceContext dc) {
  if (dc == nullptr || dc->window == nullptr || dc->pixelFormat == 0 || dc->window->sdlWindow == nullptr) {
    return nullptr;
  }
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdlWindow);  // also makes it current
  if (context == nullptr) {
    std::fprintf(stderr, "pelorama: no GL context: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_GL_MakeCurrent(previousWindow, previousContext);
  auto* rc = new RenderContextObject;
  rc->context = context;
  rc->window = dc->window;
  return rc;
}

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (rc == nullptr) {
    Pacer().Stop();
    g_currentContext = nullptr;
    return SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0;
  }
  if (dc == nullptr || dc->window == nullptr || dc->window != rc->window) return false;
  if (SDL_GL_MakeCurrent(dc->window->sdlWindow, rc->context) != 0) return false;
  g_currentContext = rc;
  int width = 0, height = 0;
  if (rc->scaled == nullptr && sdl::ScaledSize(dc->window->sdlWindow, &width, &height)) {
    rc->scaled = sdl::StartScaledFrames(width, height, dc->pixelFormatDescriptor);
    if (rc->scaled == nullptr) return false;
  }
  // Frames follow the display, as buffer swaps do on the desktop; where the
  // driver cannot sync them, the pacer keeps that pace instead.
  const bool synced = SDL_GL_SetSwapInterval(1) == 0;
  Pacer().Start(RefreshRateOf(dc->window->sdlWindow), synced);
  return true;
}

bool DeleteGLContext(RenderContext rc) {
  if (rc == nullptr) return false;
  const bool current = g_currentContext == rc;
  if (current) {
    Pacer().Stop();
    g_currentContext = nullptr;
  }
  sdl::EndScaledFrames(rc->scaled, current);
  SDL_GL_DeleteContext(rc->context);
  delete rc;
  return true;
}

bool SwapBuffers(DeviceContext dc) {
  if (dc == nullptr || dc->window == nullptr || dc->window->sdlWindow == nullptr) return false;
  if (g_currentContext != nullptr && g_currentContext->window == dc->window && g_currentContext->scaled != nullptr) {
    sdl::ShowScaledFrame(g_currentContext->scaled, dc->window->sdlWindow);
  } else {
    SDL_GL_SwapWindow(dc->window->sdlWindow);
  }
  if (SDL_GL_GetCurrentWindow() == dc->window->sdlWindow) Pacer().AfterSwap(OnScreen(dc->window->sdlWindow));
  return true;
}

}  // namespace plat
