// virtual_core.cpp - the virtual window system's driver of the window
// manager (window_driver.h): surfaces that are nothing but rectangles, on the
// clock, display modes and pixel formats of the backend that links it
// (virtual_window_system.h), and its GL contexts: offscreen ones of a
// window's client size.
#include <algorithm>
#include <cstdio>

#include "platform/common/window_driver.h"
#include "platform/virtual/virtual_window_system.h"

namespace plat {

namespace {

struct State {
  RenderContext currentContext = nullptr;
  // Contexts made and not yet deleted, held as the system holds them (one whose
  // deletion fails stays until the process ends).
  std::vector<std::unique_ptr<RenderContextObject>> contexts;
};

State& S() {
  static State* state = new State;
  return *state;
}

// One format: RGBA8 with depth and stencil, which every request for a
// window-drawing GL format gets.
int ChooseFormat(const PixelFormatDescriptor&) { return 1; }

bool ApplyFormat(DeviceContext, int format, const PixelFormatDescriptor*) { return virt::PixelFormatAccepted(format); }

}  // namespace

// Nothing can cover or minimise a virtual window: once shown it is active for
// good, and nothing else is there to tell.
void FillDriver(WindowDriver& d) {
  d.tickCount = virt::TickCount;
  d.choosePixelFormat = ChooseFormat;
  d.applyPixelFormat = ApplyFormat;
  d.dialogRequested = virt::DialogRequested;
}

long driver::ChangeDisplayMode(const DisplayMode* mode, bool) {
  return mode == nullptr || virt::DisplayModeAvailable(*mode) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}
bool driver::RunDialog(WindowHandle dialog) { return virt::RunDialog(dialog); }

using virt::Call;
using virt::Join;

// -------------------------------------------------------------- GL context ---

RenderContext CreateGLContext(DeviceContext dc) {
  if (Call("CreateGLContext")) return nullptr;
  if (dc == nullptr || dc->pixelFormat == 0) return nullptr;
  int width = 64, height = 64;
  Rect client;
  if (dc->window != nullptr && GetClientRect(dc->window, &client)) {
    width = std::max(1, client.right);
    height = std::max(1, client.bottom);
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
