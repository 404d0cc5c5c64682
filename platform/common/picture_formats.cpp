// picture_formats.cpp - see picture_formats.h.
//
// stb_image (Debian's libstb-dev: one header, compiled here with only its PNG,
// GIF and BMP readers) does the decoding it covers. Written here, kept small:
// telling the formats apart, the bitmap header's first check, run-length
// coded bitmaps (which stb_image refuses), and the icon directory with its
// bitmaps' headers.
#include "platform/common/picture_formats.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace plat {
namespace picture_formats {
namespace {

// ------------------------------------------------------------ the budget ---

// Every block made while a picture is decoded comes from here: a small
// header keeps its size, and the decoding in progress on this thread, if
// any, may hold no more than its budget at once.
struct Budget {
  std::size_t left = 0;
};
thread_local Budget* t_budget = nullptr;

constexpr std::size_t kBlockHeader = 16;  // keeps malloc's alignment

void* Allocate(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() - kBlockHeader) return nullptr;
  const std::size_t whole = size + kBlockHeader;
  if (t_budget != nullptr && whole > t_budget->left) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(whole));
  if (block == nullptr) return nullptr;
  if (t_budget != nullptr) t_budget->left -= whole;
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}

std::size_t BlockSize(const void* pointer) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<const unsigned char*>(pointer) - kBlockHeader, sizeof size);
  return size;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  if (t_budget != nullptr) t_budget->left += BlockSize(pointer) + kBlockHeader;
  std::free(static_cast<unsigned char*>(pointer) - kBlockHeader);
}

// A new block and the old one's bytes: both are counted while both are held.
void* Reallocate(void* pointer, std::size_t size) {
  if (pointer == nullptr) return Allocate(size);
  void* fresh = Allocate(size);
  if (fresh == nullptr) return nullptr;
  const std::size_t old = BlockSize(pointer);
  std::memcpy(fresh, pointer, old < size ? old : size);
  Free(pointer);
  return fresh;
}

// The budget for the scope of one decoding.
class BudgetScope {
 public:
  explicit BudgetScope(std::size_t bytes) {
    budget_.left = bytes;
    t_budget = &budget_;
  }
  ~BudgetScope() { t_budget = nullptr; }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
  std::size_t Left() const { return budget_.left; }

 private:
  Budget budget_;
};

// stb_image at times copies nothing to a null pointer (an empty PNG data
// chunk before any other), which the C library's memcpy may not be given: its
// copies go through here.
void* CopyBytes(void* to, const void* from, std::size_t count) {
  return count == 0 ? to : std::memcpy(to, from, count);
}

}  // namespace
}  // namespace picture_formats
}  // namespace plat

#define memcpy(to, from, count) ::plat::picture_formats::CopyBytes(to, from, count)
#define STBI_MALLOC(size) ::plat::picture_formats::Allocate(size)
#define STBI_REALLOC(pointer, size) ::plat::picture_formats::Reallocate(pointer, size)
#define STBI_FREE(pointer) ::plat::picture_formats::Free(pointer)
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#undef memcpy

namespace plat {
namespace picture_formats {
namespace {

std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const unsigned char* data, std::size_t size) {
  return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

// Whether a picture of width x height pixels, four bytes each, fits `bytes`.
bool PixelsFit(std::uint64_t width, std::uint64_t height, std::size_t bytes) {
  return width > 0 && height > 0 && width <= (1u << 24) && height <= (1u << 24) && width * height * 4 <= bytes;
}

// A zeroed w x h picture from the budget.
bool MakePixels(int width, int height, Pixels* out) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  out->data = static_cast<unsigned char*>(Allocate(bytes));
  if (out->data == nullptr) return false;
  std::memset(out->data, 0, bytes);
  out->width = width;
  out->height = height;
  return true;
}

// What a picture's alpha does: nothing (bitmaps, icons), or, as the
// desktop's loader draws PNG and GIF pictures, a pixel less than half opaque
// is transparent (black on a new bitmap) and any other is drawn opaque.
enum class Alpha { Ignored, HalfOpaque };

// stb_image's red, green, blue, alpha pixels to ours, in place.
void FromRgba(Pixels* pixels, Alpha alpha) {
  const std::size_t count = static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height);
  unsigned char* p = pixels->data;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const unsigned char red = p[0];
    if (alpha == Alpha::HalfOpaque && p[3] < 128) {
      p[0] = p[1] = p[2] = 0;
    } else {
      p[0] = p[2];
      p[2] = red;
    }
    p[3] = 0;
  }
}

enum class Claim { ToCheck, Checked };

// PNG, GIF or an uncompressed BMP through stb_image, once its claimed size
// fits what is left of the budget (bitmaps' sizes are checked by their
// callers, which read their headers).
bool DecodeWithStb(const unsigned char* data, std::size_t size, const BudgetScope& budget, Alpha alpha, Claim claim,
                   Pixels* out) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (claim == Claim::ToCheck) {
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) return false;
    if (!PixelsFit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), budget.Left())) return false;
  }
  stbi_uc* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (rgba == nullptr) return false;
  out->data = rgba;
  out->width = width;
  out->height = height;
  FromRgba(out, alpha);
  return true;
}

// ---------------------------------------------------------------- bitmaps ---

// The part of a bitmap's header (BITMAPCOREHEADER or BITMAPINFOHEADER and
// its later forms) that decides how it is read.
struct DibHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows from the top
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t dataSize = 0;  // the pixel data's bytes; 0 for uncompressed data
  std::uint32_t colours = 0;   // palette entries; 0 for all that the bit depth has
};

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

bool ReadDibHeader(const unsigned char* p, std::size_t size, DibHeader* h) {
  if (size < 12) return false;
  h->size = U32(p);
  if (h->size == 12) {
    h->width = U16(p + 4);
    h->height = U16(p + 6);
    if (U16(p + 8) != 1) return false;
    h->bits = U16(p + 10);
    return true;
  }
  if (h->size < 40 || h->size > size) return false;
  h->width = static_cast<std::int32_t>(U32(p + 4));
  h->height = static_cast<std::int32_t>(U32(p + 8));
  if (U16(p + 12) != 1) return false;
  h->bits = U16(p + 14);
  h->compression = U32(p + 16);
  h->dataSize = U32(p + 20);
  h->colours = U32(p + 32);
  return true;
}

// Palette entries of the bit depth's range, blue, green, red, 0 each (what
// the file lacks is black).
void ReadPalette(const unsigned char* data, std::size_t size, std::size_t at, const DibHeader& h,
                 unsigned char (*palette)[4]) {
  std::memset(palette, 0, 256 * 4);
  std::uint32_t count = 1u << h.bits;
  if (h.colours != 0 && h.colours < count) count = h.colours;
  for (std::uint32_t i = 0; i < count && at + 4 * (i + 1) <= size; ++i) {
    std::memcpy(palette[i], data + at + 4 * i, 3);
  }
}

// A bitmap run-length coded 8 or 4 bits a pixel: runs of one index (two
// alternating ones at 4 bits), literal runs, line ends, jumps and the
// bitmap's end. Rows go from the bottom; what the codes skip stays black.
// Data that ends early ends the picture there. The header must give the
// data's size, as the desktop's loader asks.
bool DecodeRle(const unsigned char* data, std::size_t size, const DibHeader& h, std::size_t paletteAt,
               std::size_t bitsAt, Pixels* out) {
  if (h.height <= 0 || h.dataSize == 0 || bitsAt > size) return false;
  unsigned char palette[256][4];
  ReadPalette(data, size, paletteAt, h, palette);
  if (!MakePixels(static_cast<int>(h.width), static_cast<int>(h.height), out)) return false;
  const bool four = h.compression == kRle4;
  std::int64_t x = 0, y = 0;  // y from the bottom
  auto put = [&](unsigned index) {
    if (x < h.width && y < h.height) {
      unsigned char* p = out->data + ((h.height - 1 - y) * h.width + x) * 4;
      std::memcpy(p, palette[index], 4);
    }
    ++x;
  };
  std::size_t p = bitsAt;
  while (p + 2 <= size && y < h.height) {
    const unsigned count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count && x < h.width; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // jump right and up
      if (p + 2 > size) break;
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {  // `value` indices as they are, padded to a whole word
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (p + bytes > size) break;
      for (unsigned i = 0; i < value && x < h.width; ++i) {
        put(four ? (i % 2 == 0 ? data[p + i / 2] >> 4 : data[p + i / 2] & 15) : data[p + i]);
      }
      p += (bytes + 1) & ~std::size_t{1};
    }
  }
  return true;
}

bool DecodeBmp(const unsigned char* data, std::size_t size, const BudgetScope& budget, Pixels* out) {
  DibHeader h;
  if (size < 14 || !ReadDibHeader(data + 14, size - 14, &h)) return false;
  const std::int64_t rows = h.height < 0 ? -h.height : h.height;
  if (!PixelsFit(static_cast<std::uint64_t>(h.width < 0 ? 0 : h.width), static_cast<std::uint64_t>(rows),
                 budget.Left())) {
    return false;
  }
  if ((h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4)) {
    return DecodeRle(data, size, h, 14 + h.size, U32(data + 10), out);
  }
  const bool known = h.compression == kRgb ? (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 ||
                                              h.bits == 24 || h.bits == 32)
                                           : (h.compression == kBitFields && (h.bits == 16 || h.bits == 32));
  if (!known) return false;
  // A bitmap's fourth byte is not drawn: it is shown opaque.
  return DecodeWithStb(data, size, budget, Alpha::Ignored, Claim::Checked, out);
}

// ------------------------------------------------------------------ icons ---

// An icon's bitmap: a header whose height counts the colour rows and the
// mask's, the palette, the colour rows, then one mask bit a pixel, both from
// the bottom up. Drawn onto a new (black) bitmap, an icon shows its colour
// rows as they are (the mask keeps the black beneath, the colour rows are
// then combined with it), and
// so does the desktop's loader with a 32-bit icon's fourth bytes: read by
// stb_image as a bitmap file of the colour rows alone.
bool DecodeIconBitmap(const unsigned char* dib, std::size_t size, const BudgetScope& budget, Pixels* out) {
  DibHeader h;
  if (!ReadDibHeader(dib, size, &h) || h.size < 40 || h.width <= 0 || h.height < 2) return false;
  const std::int64_t rows = h.height / 2;
  if (!PixelsFit(static_cast<std::uint64_t>(h.width), static_cast<std::uint64_t>(rows), budget.Left())) return false;
  const bool bitFields = h.compression == kBitFields && (h.bits == 16 || h.bits == 32);
  if (!(h.compression == kRgb || bitFields)) return false;
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) return false;
  std::uint64_t paletteEntries = 0;
  if (h.bits <= 8) paletteEntries = h.colours != 0 && h.colours < (1u << h.bits) ? h.colours : (1u << h.bits);
  const std::uint64_t colourAt = h.size + (bitFields && h.size == 40 ? 12 : 0) + paletteEntries * 4;
  if (colourAt > size) return false;

  // The colour rows as a bitmap file of their own.
  const std::size_t fileSize = 14 + size;
  auto* file = static_cast<unsigned char*>(Allocate(fileSize));
  if (file == nullptr) return false;
  file[0] = 'B';
  file[1] = 'M';
  const std::uint32_t fields[3] = {static_cast<std::uint32_t>(fileSize), 0, static_cast<std::uint32_t>(14 + colourAt)};
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) file[2 + 4 * i + b] = static_cast<unsigned char>(fields[i] >> (8 * b));
  }
  std::memcpy(file + 14, dib, size);
  const std::uint32_t colourRows = static_cast<std::uint32_t>(rows);
  for (int b = 0; b < 4; ++b) file[14 + 8 + b] = static_cast<unsigned char>(colourRows >> (8 * b));
  const bool decoded = DecodeWithStb(file, fileSize, budget, Alpha::Ignored, Claim::Checked, out) &&
                       out->width == h.width && out->height == static_cast<int>(rows);
  Free(file);
  return decoded;
}

// The directory's largest image (the most pixels, then the most bits a
// pixel, then the first), a PNG or an icon bitmap.
bool DecodeIco(const unsigned char* data, std::size_t size, const BudgetScope& budget, Pixels* out) {
  if (size < 6) return false;
  const std::uint32_t count = U16(data + 4);
  if (count == 0 || 6 + 16 * static_cast<std::size_t>(count) > size) return false;
  const unsigned char* best = nullptr;
  std::uint32_t bestArea = 0, bestBits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = data + 6 + 16 * i;
    const std::uint32_t width = entry[0] != 0 ? entry[0] : 256, height = entry[1] != 0 ? entry[1] : 256;
    const std::uint32_t bits = U16(entry + 6), bytes = U32(entry + 8), offset = U32(entry + 12);
    if (offset > size || bytes > size - offset || bytes == 0) continue;
    const std::uint32_t area = width * height;
    if (best == nullptr || area > bestArea || (area == bestArea && bits > bestBits)) {
      best = entry;
      bestArea = area;
      bestBits = bits;
    }
  }
  if (best == nullptr) return false;
  const unsigned char* image = data + U32(best + 12);
  const std::size_t bytes = U32(best + 8);
  if (IsPng(image, bytes)) return DecodeWithStb(image, bytes, budget, Alpha::HalfOpaque, Claim::ToCheck, out);
  return DecodeIconBitmap(image, bytes, budget, out);
}

}  // namespace

Pixels::~Pixels() { Clear(); }

void Pixels::Clear() {
  Free(data);
  data = nullptr;
  width = height = 0;
}

Format Recognise(const unsigned char* data, std::size_t size) {
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::Jpeg;
  if (IsPng(data, size)) return Format::Png;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Format::Gif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Format::Bmp;
  if (size >= 6 && U16(data) == 0 && U16(data + 2) == 1 && U16(data + 4) != 0) return Format::Ico;
  return Format::Unknown;
}

bool Decode(Format format, const unsigned char* data, std::size_t size, std::size_t budget, Pixels* out) {
  out->Clear();
  bool decoded = false;
  {
    BudgetScope scope(budget);
    switch (format) {
      case Format::Png:
      case Format::Gif:
        decoded = DecodeWithStb(data, size, scope, Alpha::HalfOpaque, Claim::ToCheck, out);
        break;
      case Format::Bmp:
        decoded = DecodeBmp(data, size, scope, out);
        break;
      case Format::Ico:
        decoded = DecodeIco(data, size, scope, out);
        break;
      default:
        break;
    }
    if (!decoded) out->Clear();
  }
  return decoded;
}

}  // namespace picture_formats
}  // namespace plat
