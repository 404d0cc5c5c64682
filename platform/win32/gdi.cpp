// gdi.cpp - memory device contexts, device capabilities and DIB sections: the
// system's own GDI, with platform.h's bitmap description turned into the
// system's.
#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

// A null `dc` gives a memory context compatible with the screen. It starts with a 1x1 monochrome
// bitmap, so a real one must be selected before drawing.
DeviceContext CreateCompatibleDC(DeviceContext dc) { return Ours(::CreateCompatibleDC(Sys(dc))); }

bool DeleteDC(DeviceContext dc) { return ::DeleteDC(Sys(dc)) != 0; }

int GetDeviceCaps(DeviceContext dc, int index) { return ::GetDeviceCaps(Sys(dc), index); }

// Rounds a 64-bit product to nearest, so 5 * 1 / 2 gives 3; a zero `c` or an overflow gives -1.
// Without the `::` this would call itself.
int MulDiv(int a, int b, int c) { return ::MulDiv(a, b, c); }

GdiHandle CreateDIBSection(DeviceContext dc, const BitmapInfo* info, std::uint32_t usage, void** bits,
                           void* section, std::uint32_t offset) {
  // Returns before `bits` is written, so the caller's pointer keeps its old value.
  if (info == nullptr) return nullptr;
  BITMAPINFO b{};
  b.bmiHeader.biSize = sizeof b.bmiHeader;
  b.bmiHeader.biWidth = info->header.biWidth;
  // The sign carries over: negative means top-down rows.
  b.bmiHeader.biHeight = info->header.biHeight;
  b.bmiHeader.biPlanes = info->header.biPlanes;
  b.bmiHeader.biBitCount = info->header.biBitCount;
  b.bmiHeader.biCompression = info->header.biCompression;
  b.bmiHeader.biSizeImage = info->header.biSizeImage;
  b.bmiHeader.biXPelsPerMeter = info->header.biXPelsPerMeter;
  b.bmiHeader.biYPelsPerMeter = info->header.biYPelsPerMeter;
  b.bmiHeader.biClrUsed = info->header.biClrUsed;
  b.bmiHeader.biClrImportant = info->header.biClrImportant;
  b.bmiColors[0].rgbBlue = info->colors[0].blue;
  b.bmiColors[0].rgbGreen = info->colors[0].green;
  b.bmiColors[0].rgbRed = info->colors[0].red;
  b.bmiColors[0].rgbReserved = info->colors[0].reserved;
  // With a null `section` the system allocates the pixels, which live until DeleteObject.
  return Ours(static_cast<HGDIOBJ>(
      ::CreateDIBSection(Sys(dc), &b, usage, bits, static_cast<HANDLE>(section), offset)));
}

// Returns the object replaced, to be selected back before the context is deleted.
GdiHandle SelectObject(DeviceContext dc, GdiHandle object) { return Ours(::SelectObject(Sys(dc), Sys(object))); }

bool DeleteObject(GdiHandle object) { return ::DeleteObject(Sys(object)) != 0; }

}  // namespace plat
