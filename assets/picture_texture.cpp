// picture_texture.cpp - a picture file as a power-of-two GL texture: the
// platform decodes it and draws it, upright and scaled, into a 32-bit memory
// bitmap, whose rows (bottom row first) become the texture.
//
// So t = 0 is the picture's bottom edge and t = 1 its top. Fails silently with
// nothing left behind; the caller reports. Needs a current GL context.
#include "assets/picture_texture.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// Room for a full path, its terminator included, as the platform allows.
constexpr int kMaxPath = 260;

// The nearest power of two on a logarithmic scale to a side of `pixels`,
// capped by the GL's largest side; 0 when the side is empty.
int TextureSide(int pixels, int largest) {
  if (pixels <= 0) return 0;
  int side = pixels <= largest ? pixels : largest;
  return static_cast<int>(std::pow(2.0, std::floor(std::log(static_cast<double>(side)) / std::log(2.0) + 0.5)));
}

}  // namespace

int LoadPictureTexture(const char* path, GLuint* texture) {
  // The full path: the working directory and the argument joined as the
  // platform joins them; a URL goes on as it is.
  char fullPath[kMaxPath];
  std::size_t argumentLength = std::strlen(path);
  if (std::strstr(path, "http://") != nullptr) {
    if (argumentLength + 1 > sizeof fullPath) return 0;
    std::memcpy(fullPath, path, argumentLength + 1);
  } else {
    std::uint32_t folderLength = plat::GetCurrentDirectory(kMaxPath, fullPath);
    if (folderLength == 0 || folderLength >= static_cast<std::uint32_t>(kMaxPath)) return 0;
    if (folderLength + 1 + argumentLength + 1 > sizeof fullPath) return 0;
    fullPath[folderLength] = plat::kPathSeparator;
    std::memcpy(fullPath + folderLength + 1, path, argumentLength + 1);
  }

  char16_t widePath[kMaxPath];
  if (plat::MultiByteToWideChar(plat::CP_ACP, 0, fullPath, -1, widePath, kMaxPath) == 0) return 0;

  plat::Picture* picture = nullptr;
  if (plat::LoadPicturePath(widePath, nullptr, 0, 0, plat::IID_Picture, &picture) < 0) return 0;

  plat::DeviceContext memoryDC = plat::CreateCompatibleDC(plat::GetDC(nullptr));
  if (memoryDC == nullptr) {
    picture->Release();
    return 0;
  }

  GLint largestSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);

  std::int32_t himetricWidth = 0;
  std::int32_t himetricHeight = 0;
  picture->get_Width(&himetricWidth);
  picture->get_Height(&himetricHeight);
  int pixelWidth = plat::MulDiv(himetricWidth, plat::GetDeviceCaps(memoryDC, plat::LOGPIXELSX), 2540);
  int pixelHeight = plat::MulDiv(himetricHeight, plat::GetDeviceCaps(memoryDC, plat::LOGPIXELSY), 2540);

  int w = TextureSide(pixelWidth, largestSide);
  int h = TextureSide(pixelHeight, largestSide);
  if (w == 0 || h == 0) {
    plat::DeleteDC(memoryDC);
    picture->Release();
    return 0;
  }

  plat::BitmapInfo info = {};
  info.header.biSize = sizeof(plat::BitmapInfoHeader);
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  info.header.biCompression = plat::BI_RGB;
  void* bits = nullptr;
  plat::GdiHandle bitmap = plat::CreateDIBSection(memoryDC, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) {
    plat::DeleteDC(memoryDC);
    picture->Release();
    return 0;
  }
  plat::SelectObject(memoryDC, bitmap);

  // A negative source height from the top edge draws the picture upright.
  picture->Render(memoryDC, 0, 0, w, h, 0, himetricHeight, himetricWidth, -himetricHeight, nullptr);

  // Blue, green, red, reserved becomes red, green, blue, alpha, in place.
  auto* pixel = static_cast<unsigned char*>(bits);
  const long count = static_cast<long>(w) * h;
  for (long i = 0; i < count; ++i, pixel += 4) {
    const unsigned char blue = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = blue;
    pixel[3] = 255;
  }

  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, bits);

  plat::DeleteObject(bitmap);
  plat::DeleteDC(memoryDC);
  picture->Release();
  return 1;
}
