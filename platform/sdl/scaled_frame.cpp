// scaled_frame.cpp - the frames of a window shown fullscreen at a mode that
// the display cannot take (a Wayland compositor keeps its own): the program
// draws into an offscreen buffer of the mode's size, with the pixel format's
// colour, depth and stencil, and each swap puts that frame on the screen
// scaled to fit with its aspect kept, black beside it.
//
// The program's GL never names a framebuffer, so the offscreen one stays
// bound between swaps and stands in for the window's own. Depends on SDL2 and
// on GL 3.0's framebuffer objects (Mesa gives them in every context).
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace plat::sdl {

struct ScaledFrame {
  int width = 0, height = 0;
  GLuint framebuffer = 0, colour = 0, depthStencil = 0;
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

namespace {

template <typename Proc>
bool Load(Proc* proc, const char* name) {
  *proc = reinterpret_cast<Proc>(SDL_GL_GetProcAddress(name));
  return *proc != nullptr;
}

bool LoadProcs(ScaledFrame* f) {
  return Load(&f->genFramebuffers, "glGenFramebuffers") && Load(&f->deleteFramebuffers, "glDeleteFramebuffers") &&
         Load(&f->bindFramebuffer, "glBindFramebuffer") &&
         Load(&f->checkFramebufferStatus, "glCheckFramebufferStatus") &&
         Load(&f->framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
         Load(&f->genRenderbuffers, "glGenRenderbuffers") && Load(&f->deleteRenderbuffers, "glDeleteRenderbuffers") &&
         Load(&f->bindRenderbuffer, "glBindRenderbuffer") &&
         Load(&f->renderbufferStorage, "glRenderbufferStorage") && Load(&f->blitFramebuffer, "glBlitFramebuffer");
}

GLuint Renderbuffer(ScaledFrame* f, GLenum format, GLenum attachment) {
  GLuint name = 0;
  f->genRenderbuffers(1, &name);
  f->bindRenderbuffer(GL_RENDERBUFFER, name);
  f->renderbufferStorage(GL_RENDERBUFFER, format, f->width, f->height);
  f->framebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
  return name;
}

}  // namespace

ScaledFrame* StartScaledFrames(int width, int height, const PixelFormatDescriptor& format) {
  auto* f = new ScaledFrame;
  f->width = width;
  f->height = height;
  if (!LoadProcs(f)) {
    std::fprintf(stderr, "pelorama: no framebuffer objects to scale the show with\n");
    delete f;
    return nullptr;
  }
  f->genFramebuffers(1, &f->framebuffer);
  f->bindFramebuffer(GL_FRAMEBUFFER, f->framebuffer);
  // 5-6-5 for 16 bits or less, 8 bits a channel above, as the window's own.
  const GLenum colour = format.cColorBits <= 16 ? GL_RGB565 : (format.cAlphaBits > 0 ? GL_RGBA8 : GL_RGB8);
  f->colour = Renderbuffer(f, colour, GL_COLOR_ATTACHMENT0);
  if (format.cStencilBits > 0) {
    f->depthStencil = Renderbuffer(f, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
  } else if (format.cDepthBits > 0) {
    f->depthStencil = Renderbuffer(f, format.cDepthBits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                   GL_DEPTH_ATTACHMENT);
  }
  f->bindRenderbuffer(GL_RENDERBUFFER, 0);
  if (f->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "pelorama: the %d x %d frame to scale could not be made\n", width, height);
    EndScaledFrames(f, true);
    return nullptr;
  }
  glViewport(0, 0, width, height);
  return f;
}

void ShowScaledFrame(ScaledFrame* f, SDL_Window* window) {
  int screenWidth = 0, screenHeight = 0;
  SDL_GL_GetDrawableSize(window, &screenWidth, &screenHeight);
  const double scale = std::min(static_cast<double>(screenWidth) / f->width,
                                static_cast<double>(screenHeight) / f->height);
  const int width = static_cast<int>(f->width * scale + 0.5);
  const int height = static_cast<int>(f->height * scale + 0.5);
  const int x = (screenWidth - width) / 2;
  const int y = (screenHeight - height) / 2;

  // The program's own state is left as it was: only the screen's buffer is
  // cleared to black around the frame.
  GLfloat clear[4];
  GLboolean mask[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  f->bindFramebuffer(GL_READ_FRAMEBUFFER, f->framebuffer);
  f->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  f->blitFramebuffer(0, 0, f->width, f->height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(window);
  f->bindFramebuffer(GL_FRAMEBUFFER, f->framebuffer);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void EndScaledFrames(ScaledFrame* f, bool contextCurrent) {
  if (f == nullptr) return;
  if (!contextCurrent) {
    delete f;
    return;
  }
  f->bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (f->colour != 0) f->deleteRenderbuffers(1, &f->colour);
  if (f->depthStencil != 0) f->deleteRenderbuffers(1, &f->depthStencil);
  f->deleteFramebuffers(1, &f->framebuffer);
  delete f;
}

}  // namespace plat::sdl
