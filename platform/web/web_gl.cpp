// web_gl.cpp - the GL rendering context and buffer swaps in the page: the context is WebGL on the window's canvas,
// through emscripten's html5 API, with emscripten's legacy GL emulation
// (immediate mode, matrices, the fixed pipeline) over it and the backend's
// own GL layer (gl/) for what the emulation lacks.
//
// The pixel format's depth and stencil bits become the context's depth and
// stencil buffers; colour is 8 bits a channel whatever was asked, with no
// alpha in the drawing buffer (so what the show leaves in alpha never lets the
// page show through) and no antialiasing. WebGL 2 where the browser has it
// (textures of any size then sample as on the desktop), else WebGL 1.
// A swap is the browser's: the frame drawn is shown when the program gives
// the browser its turn, and SwapBuffers waits there for the next animation
// frame, so frames follow the display as a synced swap makes them.
// Depends on emscripten (html5_webgl.h) and its GL emulation.
#include <emscripten.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>
#include <string>

#include "platform/web/gl/gl_layer.h"
#include "platform/web/web_internal.h"

namespace plat {

struct RenderContextObject {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  WindowHandle window = nullptr;
  bool emulationReady = false;
};

namespace {

RenderContext g_current = nullptr;

// The GL emulation sets itself up for a context when told one was made (as
// emscripten's own canvas set-up tells it); the html5 API does not tell it.
EM_JS(void, pel_gl_context_made, (), {
  Module['ctx'] = GLctx;
  Module['useWebGL'] = true;
  Browser.moduleContextCreatedCallbacks.forEach((callback) => callback());
});

}  // namespace

RenderContext CreateGLContext(DeviceContext dc) {
  if (dc == nullptr || dc->window == nullptr || dc->pixelFormat == 0) return nullptr;
  const PixelFormatDescriptor& d = dc->pixelFormatDescriptor;
  // A browser with WebGL turned off may have no WebGL types at all (WebKit):
  // emscripten's context creation would throw on their names, so ask first.
  if (!EM_ASM_INT({ return typeof WebGLRenderingContext !== 'undefined' ? 1 : 0; })) {
    std::fprintf(stderr, "pelorama: this browser offers no WebGL\n");
    return nullptr;
  }
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = d.cDepthBits > 0 ? EM_TRUE : EM_FALSE;
  attributes.stencil = d.cStencilBits > 0 ? EM_TRUE : EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_TRUE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.enableExtensionsByDefault = EM_TRUE;
  const std::string canvas = "#pel-canvas-" + std::to_string(dc->window->elementNumber);
  attributes.majorVersion = 2;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
  if (context <= 0) {
    attributes.majorVersion = 1;
    context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
  }
  if (context <= 0) {
    std::fprintf(stderr, "pelorama: no WebGL context on %s\n", canvas.c_str());
    return nullptr;
  }
  auto* rc = new RenderContextObject;
  rc->context = context;
  rc->window = dc->window;
  return rc;
}

bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc) {
  if (rc == nullptr) {
    g_current = nullptr;
    return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
  }
  if (dc == nullptr || dc->window == nullptr || dc->window != rc->window) return false;
  if (emscripten_webgl_make_context_current(rc->context) != EMSCRIPTEN_RESULT_SUCCESS) return false;
  if (!rc->emulationReady) {
    pel_gl_context_made();
    rc->emulationReady = true;
  }
  g_current = rc;
  return true;
}

bool DeleteGLContext(RenderContext rc) {
  if (rc == nullptr) return false;
  if (g_current == rc) {
    emscripten_webgl_make_context_current(0);
    g_current = nullptr;
  }
  emscripten_webgl_destroy_context(rc->context);
  delete rc;
  return true;
}

bool SwapBuffers(DeviceContext dc) {
  if (dc == nullptr || dc->window == nullptr) return false;
  pel_gl_layer_flush();  // what the GL layer still holds belongs to this frame
  // The browser shows what was drawn once the program gives it its turn:
  // here, until its next frame.
  web::WaitForAnimationFrame();
  return true;
}

}  // namespace plat
