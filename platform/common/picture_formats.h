// picture_formats.h - the picture decoder's formats besides JPEG: PNG, GIF
// (its first frame), BMP (1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed,
// with bit fields or run-length coded, either row order) and ICO (its largest
// image, a PNG or a bitmap). The format is told by the file's
// content, never by its name.
//
// PNG, GIF and the uncompressed bitmaps are decoded by stb_image; what it does
// not read (run-length coded bitmaps, the icon directory and its bitmaps'
// headers) is read here. Every block the decoding allocates, its result included, is
// held to the budget it is given, and a picture whose claimed size would need
// more than that is refused before its pixels are made.
#pragma once

#include <cstddef>

namespace plat {
namespace picture_formats {

enum class Format { Unknown, Jpeg, Png, Gif, Bmp, Ico };

// The format the bytes hold, from their first bytes.
Format Recognise(const unsigned char* data, std::size_t size);

// A decoded picture: `height` rows from the top, each `width` pixels of blue,
// green, red and an unused 0 byte, as the desktop's loader draws it onto a
// new (black) memory bitmap: a PNG's or GIF's pixels less than half opaque
// are black, all others opaque; bitmaps and icons show their colours as they
// are.
class Pixels {
 public:
  Pixels() = default;
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  ~Pixels();
  // Gives the block back; the picture is then empty.
  void Clear();

  int width = 0;
  int height = 0;
  unsigned char* data = nullptr;
};

// Decodes a PNG, GIF, BMP or ICO file held in memory into `out`, holding at
// most `budget` bytes of the heap at once while it does. False when the file
// cannot be decoded or would need more than that.
bool Decode(Format format, const unsigned char* data, std::size_t size, std::size_t budget, Pixels* out);

}  // namespace picture_formats
}  // namespace plat
