// picture_loader.cpp - the platform's picture decoder: LoadPicturePath reads a
// picture file into a Picture that reports its natural size in HIMETRIC and
// renders any part of itself, stretched, onto a memory bitmap.
//
// Decodes JPEG (colour, grayscale, CMYK) with libjpeg-turbo; other formats and
// URLs are refused with a failure result (no network is ever used). Rendering
// filters properly: area averaging where the picture shrinks, bilinear where it
// grows. Draws only onto 32-bit bitmaps selected into memory contexts (gdi.cpp).
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <sys/stat.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/common/gdi_objects.h"
#include "platform/platform.h"

namespace plat {
namespace {

constexpr int kPixelsPerInch = 96;
constexpr int kHimetricPerInch = 2540;
// Pictures larger than this many pixels are refused rather than attempted.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

// ---------------------------------------------------------------- decoding ---

struct JpegFailure {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
  JpegFailure* failure = reinterpret_cast<JpegFailure*>(info->err);
  std::longjmp(failure->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Decodes a whole JPEG file into blue, green, red, unused pixels, rows from
// the top. Plain C-style code: libjpeg reports errors by longjmp, which must
// not cross anything with a destructor. Returns a malloc'ed buffer or null.
unsigned char* DecodeJpegBgrx(const unsigned char* data, std::size_t size, int* width, int* height) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  unsigned char* volatile pixels = nullptr;

  info.err = jpeg_std_error(&failure.base);
  failure.base.error_exit = JpegErrorExit;
  failure.base.emit_message = JpegQuiet;  // warnings on damaged data: decode what is there
  if (setjmp(failure.jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);

  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&info);

  std::uint64_t count = static_cast<std::uint64_t>(info.output_width) * info.output_height;
  if (count == 0 || count > kMaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 4;
  pixels = static_cast<unsigned char*>(std::malloc(rowBytes * info.output_height));
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  bool invertedCmyk = info.saw_Adobe_marker;  // Adobe stores CMYK inverted
  while (info.output_scanline < info.output_height) {
    unsigned char* row = pixels + rowBytes * info.output_scanline;
    // CMYK also has four bytes a pixel, so it decodes in place and is
    // converted there.
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    if (cmyk) {
      for (std::size_t x = 0; x < info.output_width; ++x) {
        unsigned char* p = row + x * 4;
        int c = p[0], m = p[1], yellow = p[2], k = p[3];
        if (!invertedCmyk) {
          c = 255 - c;
          m = 255 - m;
          yellow = 255 - yellow;
          k = 255 - k;
        }
        p[0] = static_cast<unsigned char>((yellow * k + 127) / 255);
        p[1] = static_cast<unsigned char>((m * k + 127) / 255);
        p[2] = static_cast<unsigned char>((c * k + 127) / 255);
        p[3] = 0;
      }
    }
  }
  jpeg_finish_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  return pixels;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  struct stat info;
  bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return ok;
}

bool Utf16ToUtf8(const char16_t* text, std::string* out) {
  for (const char16_t* p = text; *p != 0; ++p) {
    std::uint32_t code = *p;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return true;
}

// --------------------------------------------------------------- resampling ---

// Weights are fixed point: kWeightOne is 1.
constexpr int kWeightShift = 12;
constexpr int kWeightOne = 1 << kWeightShift;

// For each destination pixel along one axis, the source pixels it takes and
// their weights (summing to kWeightOne).
struct AxisTaps {
  std::vector<int> first;  // index into index/weight per destination pixel, plus an end
  std::vector<int> index;
  std::vector<std::int32_t> weight;
  bool single = true;  // every destination pixel takes exactly one source pixel
};

// Destination pixels [0, count) cover source positions start + i * step to
// start + (i + 1) * step (step may be negative: mirrored). Source positions
// outside [0, size) take the edge pixel.
AxisTaps MakeTaps(int count, double start, double step, int size) {
  AxisTaps taps;
  taps.first.reserve(count + 1);
  double span = std::fabs(step);
  std::vector<double> exact;
  auto clamp = [size](long k) { return static_cast<int>(k < 0 ? 0 : (k >= size ? size - 1 : k)); };
  for (int i = 0; i < count; ++i) {
    std::size_t begin = taps.index.size();
    taps.first.push_back(static_cast<int>(begin));
    double a = start + i * step;
    double b = a + step;
    double lo = a < b ? a : b;
    double hi = a < b ? b : a;
    exact.clear();
    if (span > 1.0) {
      // Shrinking: the mean over the source interval, partial pixels weighted
      // by how much of them it covers.
      long k0 = static_cast<long>(std::floor(lo));
      long k1 = static_cast<long>(std::ceil(hi));
      for (long k = k0; k < k1; ++k) {
        double overlap = std::fmin(hi, static_cast<double>(k + 1)) - std::fmax(lo, static_cast<double>(k));
        if (overlap <= 0) continue;
        taps.index.push_back(clamp(k));
        exact.push_back(overlap / span);
      }
    } else {
      // Growing (or the same size): bilinear between the two nearest centres.
      double centre = (lo + hi) / 2 - 0.5;
      long k = static_cast<long>(std::floor(centre));
      double f = centre - k;
      if (f < 1e-9 || f > 1 - 1e-9) {
        taps.index.push_back(clamp(f < 0.5 ? k : k + 1));
        exact.push_back(1.0);
      } else {
        taps.index.push_back(clamp(k));
        exact.push_back(1 - f);
        taps.index.push_back(clamp(k + 1));
        exact.push_back(f);
      }
    }
    // Rounded weights, the rounding left over given to the largest one, so
    // every pixel's weights sum to exactly one.
    std::int32_t total = 0;
    std::size_t largest = 0;
    for (std::size_t t = 0; t < exact.size(); ++t) {
      auto w = static_cast<std::int32_t>(std::lround(exact[t] * kWeightOne));
      taps.weight.push_back(w);
      total += w;
      if (exact[t] > exact[largest]) largest = t;
    }
    taps.weight[begin + largest] += kWeightOne - total;
    if (exact.size() != 1) taps.single = false;
  }
  taps.first.push_back(static_cast<int>(taps.index.size()));
  return taps;
}

// acc[k] += weight * bytes[k] for k in [0, count): the inner loop of every
// resampled row that takes more than one source row, sixteen bytes at a time
// where the processor allows.
void AccumulateRow(std::int32_t* acc, const unsigned char* bytes, std::size_t count, std::int32_t weight) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));  // weights fit 13 bits
  for (; k + 16 <= count; k += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    __m128i halves[2] = {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
    for (int h = 0; h < 2; ++h) {
      __m128i low = _mm_mullo_epi16(halves[h], w);
      __m128i high = _mm_mulhi_epu16(halves[h], w);
      __m128i* out = reinterpret_cast<__m128i*>(acc + k + h * 8);
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_unpacklo_epi16(low, high)));
      _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_unpackhi_epi16(low, high)));
    }
  }
#endif
  for (; k < count; ++k) acc[k] += weight * bytes[k];
}

// One destination row from a row of 128ths (four channels a pixel, from
// source column `firstColumn` on): each pixel the weighted sum of its taps, the fourth
// byte 0. Two taps at a time where the processor allows.
void HorizontalTaps(const std::int16_t* row, int firstColumn, const AxisTaps& across, unsigned char* target,
                    int outWidth) {
  constexpr int kShift = kWeightShift + 7;
  for (int i = 0; i < outWidth; ++i) {
    int t = across.first[i];
    int end = across.first[i + 1];
    unsigned char* out = target + static_cast<std::size_t>(i) * 4;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (; t < end; t += 2) {
      const std::int16_t* a = row + static_cast<std::ptrdiff_t>(across.index[t] - firstColumn) * 4;
      bool pair = t + 1 < end;
      const std::int16_t* b = pair ? row + static_cast<std::ptrdiff_t>(across.index[t + 1] - firstColumn) * 4 : a;
      std::int32_t wa = across.weight[t], wb = pair ? across.weight[t + 1] : 0;
      __m128i taps = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
      __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(wb) << 16) |
                                                        (static_cast<std::uint32_t>(wa) & 0xFFFFu)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(taps, weights));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kShift - 1))), kShift);
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(acc, acc), _mm_setzero_si128());
    std::uint32_t pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &pixel, 4);
    out[3] = 0;
#else
    std::int32_t acc[3] = {0, 0, 0};
    for (; t < end; ++t) {
      const std::int16_t* p = row + static_cast<std::ptrdiff_t>(across.index[t] - firstColumn) * 4;
      for (int c = 0; c < 3; ++c) acc[c] += across.weight[t] * p[c];
    }
    for (int c = 0; c < 3; ++c) {
      std::int32_t v = (acc[c] + (1 << (kShift - 1))) >> kShift;
      out[c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    out[3] = 0;
#endif
  }
}

class JpegPicture final : public Picture {
 public:
  JpegPicture(unsigned char* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}

  Result get_Width(std::int32_t* width) override {
    if (width == nullptr) return E_POINTER;
    *width = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
    return S_OK;
  }

  Result get_Height(std::int32_t* height) override {
    if (height == nullptr) return E_POINTER;
    *height = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
    return S_OK;
  }

  Result Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                const Rect* /*bounds*/) override;

  std::uint32_t Release() override {
    std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~JpegPicture() override { std::free(pixels_); }

  unsigned char* pixels_;  // blue, green, red, unused; rows from the top
  int width_;
  int height_;
  std::uint32_t references_ = 1;
};

Result JpegPicture::Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                           std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                           const Rect*) {
  if (dc == nullptr) return E_INVALIDARG;
  auto* bitmap = dynamic_cast<BitmapObject*>(dc->bitmap);
  if (bitmap == nullptr) return E_INVALIDARG;
  if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;

  // Source rectangle in picture pixels, y down from the top edge.
  double himetricWidth = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
  double himetricHeight = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
  double u0 = static_cast<double>(xSrc) * width_ / himetricWidth;
  double u1 = (static_cast<double>(xSrc) + cxSrc) * width_ / himetricWidth;
  double v0 = (himetricHeight - ySrc) * height_ / himetricHeight;
  double v1 = (himetricHeight - ySrc - static_cast<double>(cySrc)) * height_ / himetricHeight;

  // Destination rectangle, with left < right and top < bottom.
  double left = x, right = static_cast<double>(x) + cx;
  double top = y, bottom = static_cast<double>(y) + cy;
  if (right < left) {
    std::swap(left, right);
    std::swap(u0, u1);
  }
  if (bottom < top) {
    std::swap(top, bottom);
    std::swap(v0, v1);
  }
  double stepU = (u1 - u0) / (right - left);
  double stepV = (v1 - v0) / (bottom - top);

  // Only the part inside the bitmap is drawn.
  int rows = bitmap->Rows();
  int clipLeft = static_cast<int>(std::fmax(left, 0));
  int clipRight = static_cast<int>(std::fmin(right, bitmap->width));
  int clipTop = static_cast<int>(std::fmax(top, 0));
  int clipBottom = static_cast<int>(std::fmin(bottom, rows));
  if (clipLeft >= clipRight || clipTop >= clipBottom) return S_OK;
  int outWidth = clipRight - clipLeft;
  int outHeight = clipBottom - clipTop;

  AxisTaps across = MakeTaps(outWidth, u0 + (clipLeft - left) * stepU, stepU, width_);
  AxisTaps down = MakeTaps(outHeight, v0 + (clipTop - top) * stepV, stepV, height_);

  // Each destination row: the weighted sum of its source rows over the
  // columns it needs, kept as 128ths, then the horizontal taps of that row.
  // A single source row, or single source columns, skip their pass.
  int firstColumn = width_, lastColumn = 0;
  for (int i : across.index) {
    if (i < firstColumn) firstColumn = i;
    if (i > lastColumn) lastColumn = i;
  }
  std::size_t span = static_cast<std::size_t>(lastColumn - firstColumn + 1) * 4;  // bytes of the columns used
  std::vector<std::int32_t> sum(span);
  std::vector<std::int16_t> vertical(span);
  std::size_t sourceRowBytes = static_cast<std::size_t>(width_) * 4;
  std::size_t targetRowBytes = static_cast<std::size_t>(bitmap->width) * 4;
  for (int r = 0; r < outHeight; ++r) {
    int deviceRow = clipTop + r;
    int storedRow = bitmap->height > 0 ? rows - 1 - deviceRow : deviceRow;  // bottom-up bitmaps
    unsigned char* target = bitmap->pixels.data() + targetRowBytes * storedRow + static_cast<std::size_t>(clipLeft) * 4;
    int tapsBegin = down.first[r], tapsEnd = down.first[r + 1];
    bool oneRow = tapsEnd - tapsBegin == 1;
    const unsigned char* firstRow = pixels_ + sourceRowBytes * down.index[tapsBegin];

    if (oneRow && across.single) {
      for (int i = 0; i < outWidth; ++i) {
        std::memcpy(target + static_cast<std::size_t>(i) * 4,
                    firstRow + static_cast<std::size_t>(across.index[across.first[i]]) * 4, 4);
        target[static_cast<std::size_t>(i) * 4 + 3] = 0;
      }
      continue;
    }

    const unsigned char* columns = firstRow + static_cast<std::size_t>(firstColumn) * 4;
    if (oneRow) {
      for (std::size_t k = 0; k < span; ++k) vertical[k] = static_cast<std::int16_t>(columns[k] << 7);
    } else {
      std::fill(sum.begin(), sum.end(), 0);
      for (int t = tapsBegin; t < tapsEnd; ++t) {
        AccumulateRow(sum.data(), pixels_ + sourceRowBytes * down.index[t] + static_cast<std::size_t>(firstColumn) * 4,
                      span, down.weight[t]);
      }
      if (across.single) {
        for (int i = 0; i < outWidth; ++i) {
          const std::int32_t* acc =
              sum.data() + static_cast<std::size_t>(across.index[across.first[i]] - firstColumn) * 4;
          unsigned char* out = target + static_cast<std::size_t>(i) * 4;
          for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>((acc[c] + kWeightOne / 2) >> kWeightShift);
          out[3] = 0;
        }
        continue;
      }
      constexpr int kToHalf = kWeightShift - 7;
      for (std::size_t k = 0; k < span; ++k)
        vertical[k] = static_cast<std::int16_t>((sum[k] + (1 << (kToHalf - 1))) >> kToHalf);
    }
    HorizontalTaps(vertical.data(), firstColumn, across, target, outWidth);
  }
  return S_OK;
}

}  // namespace

Result LoadPicturePath(const char16_t* path, void* /*caller*/, std::uint32_t /*reserved*/,
                       std::uint32_t /*transparentColor*/, InterfaceId interfaceId, Picture** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (path == nullptr) return E_POINTER;
  if (interfaceId.value != IID_Picture.value) return E_INVALIDARG;

  std::string narrow;
  if (!Utf16ToUtf8(path, &narrow) || narrow.empty()) return E_INVALIDARG;
  // URLs ("http://...", anywhere in the text) are not fetched.
  if (narrow.find("://") != std::string::npos) return E_FAIL;

  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(narrow, &bytes)) return E_FAIL;
  bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!jpeg) return E_FAIL;

  int width = 0, height = 0;
  unsigned char* pixels = DecodeJpegBgrx(bytes.data(), bytes.size(), &width, &height);
  if (pixels == nullptr) return E_FAIL;
  *picture = new JpegPicture(pixels, width, height);
  return S_OK;
}

}  // namespace plat
