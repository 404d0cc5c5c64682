// device_contexts.cpp - the window manager's device contexts and pixel
// formats: the screen's context, a window's own one (CS_OWNDC) or one made for
// the asking, the formats offered and the one set, once, on a window's
// context. The GL contexts made on them are the driver's.
#include <algorithm>

#include "platform/common/call_watch.h"
#include "platform/common/window_driver.h"

namespace plat {
namespace {

using common::CallFails;
using common::Hex;
using common::Join;

DeviceContextObject g_screenDC;

std::vector<std::unique_ptr<DeviceContextObject>>& Contexts() {
  static auto* contexts = new std::vector<std::unique_ptr<DeviceContextObject>>;
  return *contexts;
}

}  // namespace

namespace wm {

DeviceContext NewWindowDC(WindowHandle window) {
  auto dc = std::make_unique<DeviceContextObject>();
  dc->window = window;
  Contexts().push_back(std::move(dc));
  return Contexts().back().get();
}

void ForgetDeviceContexts() { Contexts().clear(); }

}  // namespace wm

DeviceContext GetDC(WindowHandle window) {
  if (CallFails("GetDC", [] { return std::string(); })) return nullptr;
  if (window == nullptr) return &g_screenDC;
  if (!wm::Alive(window)) return nullptr;
  if (window->ownDC != nullptr) return window->ownDC;
  return wm::NewWindowDC(window);
}

int ReleaseDC(WindowHandle window, DeviceContext dc) {
  if (CallFails("ReleaseDC", [] { return std::string(); })) return 0;
  if (dc == nullptr) return 0;
  if (dc == &g_screenDC) return 1;
  // A class's own device context stays with its window: releasing it is
  // allowed any number of times and changes nothing.
  if (window != nullptr && dc == window->ownDC) return 1;
  auto& list = Contexts();
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == dc; });
  if (it == list.end() || (*it)->window != window) return 0;
  list.erase(it);
  return 1;
}

int ChoosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor) {
  if (descriptor == nullptr) return 0;
  if (CallFails("ChoosePixelFormat", [&] {
        return Join(Hex(descriptor->dwFlags), static_cast<int>(descriptor->cColorBits),
                    static_cast<int>(descriptor->cDepthBits), static_cast<int>(descriptor->cStencilBits));
      }))
    return 0;
  if (dc == nullptr) return 0;
  const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if ((descriptor->dwFlags & needed) != needed || descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  if (descriptor->cColorBits > 32 || descriptor->cDepthBits > 32 || descriptor->cStencilBits > 8) return 0;
  if (Driver().choosePixelFormat != nullptr) return Driver().choosePixelFormat(*descriptor);
  // Two families of format: 5-6-5 for 16 bits or less, 8-8-8 above.
  return descriptor->cColorBits <= 16 ? 2 : 1;
}

bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor) {
  if (CallFails("SetPixelFormat", [&] { return std::to_string(format); })) return false;
  if (dc == nullptr || format <= 0) return false;
  if (dc->pixelFormat != 0) return false;  // a window's format is set once
  if (Driver().applyPixelFormat != nullptr && !Driver().applyPixelFormat(dc, format, descriptor)) return false;
  dc->pixelFormat = format;
  if (descriptor != nullptr) dc->pixelFormatDescriptor = *descriptor;
  return true;
}

}  // namespace plat
