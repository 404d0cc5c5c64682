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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define PEL_EXCHANGE_AVX2 1
#include <immintrin.h>
#endif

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

#if defined(PEL_EXCHANGE_AVX2)
// The pixel exchange of LoadPictureTexture for the first multiple of eight
// pixels, on processors with AVX2 (one byte shuffle per eight pixels);
// returns how many pixels it did.
__attribute__((target("avx2"))) long ExchangeAvx2(unsigned char* pixel, long count) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  long i = 0;
  for (; i + 8 <= count; i += 8, pixel += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), _mm256_or_si256(_mm256_shuffle_epi8(v, order), alpha));
  }
  return i;
}
#endif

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

  // Blue, green, red, reserved becomes red, green, blue, alpha, in place;
  // eight or four pixels at a time where the processor allows.
  auto* pixel = static_cast<unsigned char*>(bits);
  long count = static_cast<long>(w) * h;
  long i = 0;
#if defined(PEL_EXCHANGE_AVX2)
  static const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  if (hasAvx2) {
    i = ExchangeAvx2(pixel, count);
    pixel += i * 4;
  }
#endif
#if defined(__SSE2__)
  // Little-endian 32-bit pixels: byte 0 is the low byte.
  const __m128i lowByte = _mm_set1_epi32(0x000000FF);
  const __m128i green = _mm_set1_epi32(0x0000FF00);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= count; i += 4, pixel += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    __m128i red = _mm_and_si128(_mm_srli_epi32(v, 16), lowByte);
    __m128i blue = _mm_slli_epi32(_mm_and_si128(v, lowByte), 16);
    v = _mm_or_si128(_mm_or_si128(_mm_and_si128(v, green), alpha), _mm_or_si128(red, blue));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), v);
  }
#endif
  for (; i < count; ++i, pixel += 4) {
    unsigned char blue = pixel[0];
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
