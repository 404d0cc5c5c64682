// contact_sheet.cpp - layout, area-averaged thumbnails and FreeType labels.
#include "tools/capture/contact_sheet.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace capture {

namespace {

// Builds one picture in memory out of many frames. MakeContactSheet takes the cell's shape from
// the first frame that is not empty, fills the background, then for each entry shrinks the frame
// with Resize, copies it in with Paste and centres a label under it through TextPainter. Resize
// works one axis at a time with the weights AreaTaps computes. Images are packed at three bytes a
// pixel without row padding, so the offset (y * width + x) * 3 serves throughout. Fill and Blend
// clip to the image, while Paste relies on its caller for that.
constexpr int kMargin = 12;
// The label's baseline lies 22 pixels into this strip, which leaves 8 below it for descenders.
constexpr int kLabelHeight = 30;
constexpr int kTitleHeight = 44;
constexpr unsigned char kBackground[3] = {22, 22, 26};
constexpr unsigned char kEmpty[3] = {60, 60, 66};
constexpr unsigned char kText[3] = {236, 236, 236};
constexpr unsigned char kTitleText[3] = {255, 214, 96};

// Weights of the source samples that cover each output sample along one axis.
struct Tap {
  // weights[i] belongs to source sample first + i; the weights of one tap add up to 1, apart from
  // rounding, so brightness is kept.
  int first;
  std::vector<float> weights;
};

std::vector<Tap> AreaTaps(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    Tap& tap = taps[static_cast<std::size_t>(i)];
    if (scale <= 1.0) {  // growing: nearest sample
      // Samples at the output's centre: from 2 to 4 the positions 0.25, 0.75, 1.25 and 1.75 pick
      // samples 0, 0, 1, 1. The min keeps the index on the last sample.
      tap.first = std::min(from - 1, static_cast<int>((i + 0.5) * scale));
      tap.weights = {1.0f};
      continue;
    }
    const double begin = i * scale, end = (i + 1) * scale;
    tap.first = static_cast<int>(std::floor(begin));
    // The test against `from` stops a rounded-up `end` from reaching past the last sample.
    for (int s = tap.first; s < from && s < end; ++s) {
      // The length of the overlap between the sample's span, s to s + 1, and the output's span.
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      tap.weights.push_back(static_cast<float>(covered / scale));
    }
  }
  return taps;
}

class TextPainter {
 public:
  TextPainter() {
    // A failure at any step here leaves face_ null, which Ready reports and Run answers by drawing
    // nothing.
    if (FT_Init_FreeType(&library_) != 0) return;
    const std::string path = FindFace();
    if (!path.empty() && FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~TextPainter() {
    // The face goes first: closing the library destroys its faces as well, and face_ would then
    // point at freed memory.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  // A copy would release the same FreeType handles twice.
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  bool Ready() const { return face_ != nullptr; }

  // Without an image Run only measures, so the null colour is not read.
  int Width(const std::string& text, int pixels) { return Run(nullptr, text, 0, 0, pixels, nullptr); }

  // Draws with the baseline at `baseline`, from x = `left`.
  void Draw(RgbImage& image, const std::string& text, int left, int baseline, int pixels, const unsigned char* colour) {
    Run(&image, text, left, baseline, pixels, colour);
  }

 private:
  // Fontconfig answers with the closest face it has, so the file may belong to another font than
  // the one asked for. Empty when there is no match.
  static std::string FindFace() {
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Bold"));
    if (pattern == nullptr) return file;
    // Both substitutions fill in the configured aliases and defaults that FcFontMatch expects in
    // its pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) {
      // The name points into `match`, so it is copied before that pattern is destroyed.
      file = reinterpret_cast<const char*>(name);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
  }

  // Lays out (and, with an image, draws) the text; its advance width.
  int Run(RgbImage* image, const std::string& text, int left, int baseline, int pixels, const unsigned char* colour) {
    if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) return 0;
    int pen = 0;
    // Each byte is used as one character code; unsigned keeps bytes above 127 from turning
    // negative.
    for (unsigned char c : text) {
      // A glyph that fails to load is skipped and takes no width.
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = face_->glyph;
      // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
      // subtraction.
      if (image != nullptr) Blend(*image, glyph->bitmap, left + pen + glyph->bitmap_left, baseline - glyph->bitmap_top,
                                  colour);
      // Advances are in 64ths of a pixel: 640 moves the pen by 10.
      pen += static_cast<int>(glyph->advance.x >> 6);
    }
    return pen;
  }

  static void Blend(RgbImage& image, const FT_Bitmap& bitmap, int x0, int y0, const unsigned char* colour) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = y0 + static_cast<int>(row);
      if (y < 0 || y >= image.height) continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = x0 + static_cast<int>(col);
        if (x < 0 || x >= image.width) continue;
        // Glyph rows lie `pitch` bytes apart, which can be more than the glyph's width. Coverage
        // runs from 0 to 255.
        const unsigned coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
        unsigned char* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
        // Mixes by coverage: 236 over 22 at coverage 128 gives (236 * 128 + 22 * 127) / 255 = 129.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>((colour[k] * coverage + p[k] * (255 - coverage)) / 255);
      }
    }
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

void Fill(RgbImage& image, int x0, int y0, int width, int height, const unsigned char* colour) {
  for (int y = std::max(0, y0); y < std::min(image.height, y0 + height); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x0 + width); ++x) {
      std::copy(colour, colour + 3, &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]);
    }
  }
}

// No clipping here: the part must lie wholly inside the image, or the copy runs past its row or
// its buffer.
void Paste(RgbImage& image, const RgbImage& part, int x0, int y0) {
  for (int y = 0; y < part.height; ++y) {
    std::copy_n(&part.rgb[static_cast<std::size_t>(y) * part.width * 3], static_cast<std::size_t>(part.width) * 3,
                &image.rgb[(static_cast<std::size_t>(y0 + y) * image.width + x0) * 3]);
  }
}

}  // namespace

RgbImage Resize(const RgbImage& image, int width, int height) {
  RgbImage out;
  out.width = width;
  out.height = height;
  out.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  // An empty source gives a black image of the size asked for.
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return out;
  const std::vector<Tap> across = AreaTaps(image.width, width);
  const std::vector<Tap> down = AreaTaps(image.height, height);
  // Across first, into floats, then down.
  std::vector<float> rows(static_cast<std::size_t>(image.height) * width * 3, 0.0f);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* source = &image.rgb[static_cast<std::size_t>(y) * image.width * 3];
    for (int x = 0; x < width; ++x) {
      const Tap& tap = across[static_cast<std::size_t>(x)];
      float* target = &rows[(static_cast<std::size_t>(y) * width + x) * 3];
      for (std::size_t i = 0; i < tap.weights.size(); ++i) {
        const unsigned char* s = source + static_cast<std::size_t>(tap.first + static_cast<int>(i)) * 3;
        for (int k = 0; k < 3; ++k) target[k] += tap.weights[i] * s[k];
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      float sum[3] = {0, 0, 0};
      for (std::size_t i = 0; i < tap.weights.size(); ++i) {
        const float* s = &rows[(static_cast<std::size_t>(tap.first + static_cast<int>(i)) * width + x) * 3];
        for (int k = 0; k < 3; ++k) sum[k] += tap.weights[i] * s[k];
      }
      // Rounding happens only here, after both passes, so the error of an intermediate rounding
      // does not add up.
      for (int k = 0; k < 3; ++k) {
        out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + k] =
            static_cast<unsigned char>(std::clamp(std::lround(sum[k]), 0L, 255L));
      }
    }
  }
  return out;
}

RgbImage MakeContactSheet(const std::string& title, const std::vector<SheetEntry>& entries, int columns,
                          int thumbWidth, std::string* warning) {
  // 4:3 stands when every frame is empty, so the placeholders still have a shape.
  int frameWidth = 4, frameHeight = 3;
  for (const SheetEntry& entry : entries) {
    if (entry.frame.width > 0) {
      frameWidth = entry.frame.width;
      frameHeight = entry.frame.height;
      break;
    }
  }
  // Each frame fits a square cell thumbWidth wide at its own aspect: a
  // portrait frame's thumbnail is narrower, centred in its cell.
  int thumbHeight = std::max(1, thumbWidth * frameHeight / frameWidth);
  // With 160-pixel cells, a 640x480 frame becomes 160x120. A 480x640 one would be 213 high, so it
  // is held to 160 and narrowed to 120, with pictureX 20.
  int pictureWidth = thumbWidth;
  if (thumbHeight > thumbWidth) {
    thumbHeight = thumbWidth;
    pictureWidth = std::max(1, thumbWidth * frameWidth / frameHeight);
  }
  const int pictureX = (thumbWidth - pictureWidth) / 2;
  const int count = static_cast<int>(entries.size());
  // Rounds up, so 10 entries in 4 columns take 3 rows; `columns` must be at least 1.
  const int rows = (count + columns - 1) / columns;
  const int cellHeight = thumbHeight + kLabelHeight;

  RgbImage sheet;
  sheet.width = kMargin + columns * (thumbWidth + kMargin);
  sheet.height = kTitleHeight + rows * (cellHeight + kMargin);
  sheet.rgb.resize(static_cast<std::size_t>(sheet.width) * sheet.height * 3);
  Fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);

  TextPainter text;
  // Only a note: the drawing calls below do nothing without a face, and Width then gives 0.
  if (!text.Ready()) *warning = "no font face found for the contact sheet's labels; it has none";
  text.Draw(sheet, title, kMargin, kTitleHeight - 16, 20, kTitleText);

  for (int i = 0; i < count; ++i) {
    const SheetEntry& entry = entries[static_cast<std::size_t>(i)];
    const int x = kMargin + (i % columns) * (thumbWidth + kMargin);
    const int y = kTitleHeight + (i / columns) * (cellHeight + kMargin);
    if (entry.frame.width > 0) {
      // Later frames are fitted to the first one's shape, whatever their own, so the pasted part
      // stays inside its cell.
      Paste(sheet, Resize(entry.frame, pictureWidth, thumbHeight), x + pictureX, y);
    } else {
      Fill(sheet, x + pictureX, y, pictureWidth, thumbHeight, kEmpty);
    }
    const std::string label = "t = " + std::to_string(entry.second) + " s";
    const int width = text.Width(label, 17);
    text.Draw(sheet, label, x + (thumbWidth - width) / 2, y + thumbHeight + 22, 17, kText);
  }
  return sheet;
}

}  // namespace capture
