// picture_writers.h - picture files written by code, for the picture
// decoder's tests and its fuzzer's seeds: the reference picture, bitmaps in
// the forms ImageMagick does not write (run-length coding at 4 bits, rows
// from the top, the old short header), icons with a mask or a PNG inside, and
// files whose headers claim far more pixels than their data holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/jpeg_fixture.h"

namespace picture_files {

using testing_support::Rgb;
using Pixel = std::function<Rgb(int x, int y)>;

// The reference picture: 48 x 32 pixels, a grid of 4 x 4 blocks in 16
// colours (so that every palette form holds it exactly), no two blocks alike
// and no block like its mirror image.
constexpr int kWidth = 48;
constexpr int kHeight = 32;
inline Rgb Reference(int x, int y) {
  const int i = (y / 8) * 4 + x / 12;
  return Rgb{static_cast<std::uint8_t>((i % 4) * 85), static_cast<std::uint8_t>((i / 4) * 85),
             static_cast<std::uint8_t>((i * 37 + 20) % 256)};
}
// In two colours, for one bit a pixel.
inline Rgb TwoColours(int x, int y) {
  return (x / 12 + 2 * (y / 8)) % 3 == 0 ? Rgb{250, 240, 10} : Rgb{20, 30, 140};
}

inline std::string Ppm(const Pixel& pixel, int width = kWidth, int height = kHeight) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      bytes += static_cast<char>(c.r);
      bytes += static_cast<char>(c.g);
      bytes += static_cast<char>(c.b);
    }
  }
  return bytes;
}

inline void Put16(std::string* s, std::uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string* s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline void Set32(std::string* s, std::size_t at, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) (*s)[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
}

// ---------------------------------------------------------------- bitmaps ---

enum class BmpForm {
  Indexed8,     // 8 bits, uncompressed
  Rle8,         // with literal runs in its first row
  Rle4,         // likewise
  TopDown24,    // negative height: rows from the top
  Core24,       // the 12-byte header of the first bitmaps
  Rgb32,        // 32 bits, fourth bytes 0
};

// The palette of a picture of at most 256 colours, and each pixel's index.
struct Indexed {
  std::vector<Rgb> palette;
  std::vector<int> index;  // rows from the top
};
inline Indexed Index(const Pixel& pixel, int width, int height) {
  Indexed out;
  std::map<std::uint32_t, int> seen;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      const std::uint32_t key = (c.r << 16) | (c.g << 8) | c.b;
      auto found = seen.find(key);
      if (found == seen.end()) {
        found = seen.emplace(key, static_cast<int>(out.palette.size())).first;
        out.palette.push_back(c);
      }
      out.index.push_back(found->second);
    }
  }
  return out;
}

// One row's run-length codes: the first row of the picture in literal runs,
// the second, at 4 bits, in runs of two pixels (the two indices alternate in
// a run), the others in runs of one index.
inline void RleRow(std::string* s, const int* index, int width, bool four, bool literal, bool pairs = false) {
  if (four && pairs) {
    // One pixel first, so that pairs straddle the blocks' edges.
    s->push_back(1);
    s->push_back(static_cast<char>(index[0] << 4));
    for (int x = 1; x < width; x += 2) {
      const int n = std::min(width - x, 2);
      s->push_back(static_cast<char>(n));
      s->push_back(static_cast<char>((index[x] << 4) | (n == 2 ? index[x + 1] : 0)));
    }
  } else if (literal) {
    for (int x = 0; x < width;) {
      const int n = std::min(width - x, 254);
      s->push_back(0);
      s->push_back(static_cast<char>(n));
      std::string bytes;
      for (int i = 0; i < n; ++i) {
        if (!four) {
          bytes.push_back(static_cast<char>(index[x + i]));
        } else if (i % 2 == 0) {
          bytes.push_back(static_cast<char>(index[x + i] << 4));
        } else {
          bytes.back() = static_cast<char>(bytes.back() | index[x + i]);
        }
      }
      if (bytes.size() % 2 != 0) bytes.push_back(0);
      *s += bytes;
      x += n;
    }
  } else {
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && n < 255 && index[x + n] == index[x]) ++n;
      s->push_back(static_cast<char>(n));
      s->push_back(static_cast<char>(four ? (index[x] << 4) | index[x] : index[x]));
      x += n;
    }
  }
  s->push_back(0);
  s->push_back(0);  // end of line
}

inline std::string WriteBmp(const Pixel& pixel, BmpForm form, int width = kWidth, int height = kHeight) {
  const bool indexed = form == BmpForm::Indexed8 || form == BmpForm::Rle8 || form == BmpForm::Rle4;
  const int bits = form == BmpForm::Rle4 ? 4 : indexed ? 8 : form == BmpForm::Rgb32 ? 32 : 24;
  const std::uint32_t compression = form == BmpForm::Rle8 ? 1 : form == BmpForm::Rle4 ? 2 : 0;
  const Indexed picture = indexed ? Index(pixel, width, height) : Indexed{};
  std::string header;
  if (form == BmpForm::Core24) {
    Put32(&header, 12);
    Put16(&header, width);
    Put16(&header, height);
    Put16(&header, 1);
    Put16(&header, 24);
  } else {
    Put32(&header, 40);
    Put32(&header, width);
    Put32(&header, form == BmpForm::TopDown24 ? static_cast<std::uint32_t>(-height) : height);
    Put16(&header, 1);
    Put16(&header, bits);
    Put32(&header, compression);
    Put32(&header, 0);  // the data's size, set below
    for (int i = 0; i < 2; ++i) Put32(&header, 0);
    Put32(&header, static_cast<std::uint32_t>(picture.palette.size()));
    Put32(&header, 0);
  }
  for (const Rgb& c : picture.palette) {
    header.push_back(static_cast<char>(c.b));
    header.push_back(static_cast<char>(c.g));
    header.push_back(static_cast<char>(c.r));
    header.push_back(0);
  }
  std::string data;
  for (int r = 0; r < height; ++r) {
    const int y = form == BmpForm::TopDown24 ? r : height - 1 - r;
    if (compression != 0) {
      RleRow(&data, picture.index.data() + y * width, width, bits == 4, r == 0, r == 1);
      continue;
    }
    std::string row;
    for (int x = 0; x < width; ++x) {
      if (indexed) {
        row.push_back(static_cast<char>(picture.index[y * width + x]));
      } else {
        const Rgb c = pixel(x, y);
        row.push_back(static_cast<char>(c.b));
        row.push_back(static_cast<char>(c.g));
        row.push_back(static_cast<char>(c.r));
        if (bits == 32) row.push_back(0);
      }
    }
    while (row.size() % 4 != 0) row.push_back(0);
    data += row;
  }
  if (compression != 0) {
    data.push_back(0);
    data.push_back(1);  // end of bitmap
  }
  if (form != BmpForm::Core24) Set32(&header, 20, static_cast<std::uint32_t>(data.size()));
  std::string file = "BM";
  Put32(&file, static_cast<std::uint32_t>(14 + header.size() + data.size()));
  Put32(&file, 0);
  Put32(&file, static_cast<std::uint32_t>(14 + header.size()));
  return file + header + data;
}

// ------------------------------------------------------------------ icons ---

struct IconImage {
  int width, height, bits;
  std::string bytes;  // a PNG file or an icon bitmap
};

inline std::string WriteIco(const std::vector<IconImage>& images) {
  std::string file;
  Put16(&file, 0);
  Put16(&file, 1);
  Put16(&file, static_cast<std::uint32_t>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    file.push_back(static_cast<char>(image.width >= 256 ? 0 : image.width));
    file.push_back(static_cast<char>(image.height >= 256 ? 0 : image.height));
    file.push_back(0);
    file.push_back(0);
    Put16(&file, 1);
    Put16(&file, image.bits);
    Put32(&file, static_cast<std::uint32_t>(image.bytes.size()));
    Put32(&file, static_cast<std::uint32_t>(offset));
    offset += image.bytes.size();
  }
  for (const IconImage& image : images) file += image.bytes;
  return file;
}

// An icon bitmap of 8 bits a pixel whose mask makes `transparent` pixels
// transparent.
inline std::string IconBitmap(const Pixel& pixel, const std::function<bool(int, int)>& transparent,
                              int width = kWidth, int height = kHeight) {
  std::string bmp = WriteBmp(pixel, BmpForm::Indexed8, width, height);
  std::string dib = bmp.substr(14);
  Set32(&dib, 8, static_cast<std::uint32_t>(2 * height));
  for (int r = 0; r < height; ++r) {
    const int y = height - 1 - r;
    std::string row((width + 31) / 32 * 4, '\0');
    for (int x = 0; x < width; ++x) {
      if (transparent(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    dib += row;
  }
  return dib;
}

// --------------------------------------------------------- claimed sizes ---

inline std::uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void SetBig32(std::string* s, std::size_t at, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) (*s)[at + b] = static_cast<char>((v >> (24 - 8 * b)) & 0xFF);
}

// A PNG whose header claims width x height pixels, its checksum made good.
inline std::string PngClaiming(std::string png, std::uint32_t width, std::uint32_t height) {
  SetBig32(&png, 16, width);
  SetBig32(&png, 20, height);
  SetBig32(&png, 29, Crc32(png, 12, 17));
  return png;
}

// A GIF whose screen claims width x height pixels (its image stays as it is).
inline std::string GifClaiming(std::string gif, std::uint16_t width, std::uint16_t height) {
  gif[6] = static_cast<char>(width & 0xFF);
  gif[7] = static_cast<char>(width >> 8);
  gif[8] = static_cast<char>(height & 0xFF);
  gif[9] = static_cast<char>(height >> 8);
  return gif;
}

// A bitmap file (or, at 0, an icon bitmap) whose header claims width x height.
inline std::string BmpClaiming(std::string bmp, std::uint32_t width, std::uint32_t height, std::size_t header = 14) {
  Set32(&bmp, header + 4, width);
  Set32(&bmp, header + 8, height);
  return bmp;
}

}  // namespace picture_files
