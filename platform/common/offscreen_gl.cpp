// offscreen_gl.cpp - EGL surfaceless context on Mesa (llvmpipe where there is no GPU).
#include "platform/common/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace plat {

namespace {

// Tries Mesa's surfaceless platform first; without the extension's entry point, or when that gives
// no display, the default display is used.
EGLDisplay SurfacelessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay != nullptr) {
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY) return display;
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

OffscreenGL::~OffscreenGL() { Destroy(); }

// Each handle goes into its member as soon as it exists, so after a failure part-way the next
// Destroy, from here or the destructor, frees just what was made.
bool OffscreenGL::Create(int width, int height) {
  Destroy();
  EGLDisplay display = SurfacelessDisplay();
  if (display == EGL_NO_DISPLAY) {
    error_ = "no EGL display";
    return false;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    error_ = "eglInitialize failed";
    return false;
  }
  display_ = display;
  // The bound API is per thread and starts as OpenGL ES; eglCreateContext follows it, so this must
  // come first.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "desktop OpenGL is not available through EGL";
    return false;
  }
  // Sizes are minimums: a configuration with 24 depth bits also matches the 16 asked for.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE,     8, EGL_GREEN_SIZE, 8,
                                     EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,   8, EGL_DEPTH_SIZE, 16,
                                     EGL_STENCIL_SIZE, 1,               EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Finding no match still counts as success in EGL, hence the test of count.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
    error_ = "no EGL configuration with RGBA8, depth 16 and stencil";
    return false;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (surface == EGL_NO_SURFACE) {
    error_ = "eglCreatePbufferSurface failed";
    return false;
  }
  surface_ = surface;
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    error_ = "eglCreateContext failed";
    return false;
  }
  context_ = context;
  width_ = width;
  height_ = height;
  return MakeCurrent();
}

bool OffscreenGL::MakeCurrent() {
  if (context_ == nullptr) return false;
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    error_ = "eglMakeCurrent failed";
    return false;
  }
  return true;
}

// Acts on whatever context the calling thread has current, whichever object made it; with none
// current it does nothing.
void OffscreenGL::ReleaseCurrent() {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void OffscreenGL::Destroy() {
  if (display_ == nullptr) return;
  // EGL puts off destroying a context while it is current, so it is released first.
  if (eglGetCurrentContext() == context_) ReleaseCurrent();
  if (context_ != nullptr) eglDestroyContext(display_, context_);
  if (surface_ != nullptr) eglDestroySurface(display_, surface_);
  context_ = nullptr;
  surface_ = nullptr;
  // The display is forgotten without eglTerminate, which would also end other contexts sharing it.
  display_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace plat
