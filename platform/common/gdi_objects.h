// gdi_objects.h - device contexts and the objects selected into them, shared by
// both backends: a window's context (the backend fills `window`), the screen's,
// and memory contexts holding a bitmap. Fonts and bitmaps derive from GdiObject
// in the files that make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct GdiObject {
  virtual ~GdiObject() = default;
};

// Every object made is held by the system until DeleteObject frees it, or
// until the process ends (as the desktop holds a process's objects): made
// objects are registered here, by whoever makes them.
GdiHandle KeepUntilDeleted(GdiObject* object);

// A 32-bit bottom-up (or top-down, negative height) memory bitmap.
struct BitmapObject : GdiObject {
  std::int32_t width = 0;
  std::int32_t height = 0;  // as given: positive means bottom-up rows
  std::vector<std::uint8_t> pixels;  // blue, green, red, reserved
  std::int32_t Rows() const { return height < 0 ? -height : height; }
};

struct DeviceContextObject {
  WindowHandle window = nullptr;  // null for the screen and memory contexts
  bool memory = false;
  int pixelFormat = 0;
  PixelFormatDescriptor pixelFormatDescriptor;
  GdiHandle bitmap = nullptr;  // selected into a memory context
  GdiHandle font = nullptr;    // selected font
};

// How watched calls (call_watch.h) name a context ("memory dc", "window dc",
// "screen dc") or an object ("bitmap", "font") in their arguments.
std::string DescribeDC(DeviceContext dc);
std::string DescribeObject(GdiHandle object);

}  // namespace plat
