// text.cpp - FreeType text lines for the generated pictures; see text.h.
#include "tools/datagen/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace datagen {

namespace {

// Turns a string into glyph bitmaps placed along one baseline and adds their coverage to a mask.
// Measuring and drawing both go through LayOut, so they agree on the ink width. LayOut takes its
// face from Face, which opens a font file on first request and remembers the outcome. The cached
// faces are shared by all styles, so each layout sets the pixel size again before loading glyphs.
const char* const kSansBoldPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};
const char* const kSansLightPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-ExtraLight.ttf",
};
const char* const kRoundedPaths[] = {
    "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
    "/usr/share/fonts/truetype/comic-neue/ComicNeue-Bold.ttf",
};

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// The paths are tried in array order, so the first file that opens wins; null means that none did
// or that FreeType failed to start.
template <size_t N>
FT_Face OpenFirst(const char* const (&paths)[N]) {
  FT_Library lib = Library();
  if (!lib) return nullptr;
  for (const char* path : paths) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path, 0, &face) == 0) return face;
  }
  return nullptr;
}

FT_Face Face(FontFace which) {
  // Opened once each; kept for the life of the process, like the library.
  static std::map<FontFace, FT_Face> faces;
  auto it = faces.find(which);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  switch (which) {
    case FontFace::kSansBold: face = OpenFirst(kSansBoldPaths); break;
    case FontFace::kSansLight: face = OpenFirst(kSansLightPaths); break;
    case FontFace::kRounded:
      face = OpenFirst(kRoundedPaths);
      if (!face) face = OpenFirst(kSansBoldPaths);
      break;
  }
  // A null result is stored too, so a missing font is not searched for again in this process.
  faces[which] = face;
  return face;
}

// One glyph's pixels, copied row by row with no padding between rows. y grows downwards, so ink
// above the baseline has a negative y.
struct PlacedGlyph {
  int x = 0, y = 0;  // top-left of the bitmap, relative to the pen origin
  int w = 0, h = 0;
  std::vector<unsigned char> coverage;
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  int inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;
  bool ok = false;
};

Layout LayOut(const std::string& text, const TextStyle& style) {
  Layout layout;
  FT_Face face = Face(style.face);
  if (!face) return layout;
  // A width of 0 tells FreeType to use the height for both. Sizes are rounded to whole pixels:
  // 47.6 becomes 48.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(style.pixelSize)));
  float pen = 0;
  FT_UInt previous = 0;
  bool any = false;
  for (unsigned char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    // Index 0 is the missing-character glyph and takes no part in kerning. Kerning comes in 64ths
    // of a pixel, so -96 moves the pen back 1.5 pixels.
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0)
        pen += float(kern.x) / 64.0f;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bmp = slot->bitmap;
    // A space has no bitmap, but still moves the pen below.
    if (bmp.width > 0 && bmp.rows > 0) {
      PlacedGlyph g;
      g.x = int(std::lround(pen)) + slot->bitmap_left;
      g.y = -slot->bitmap_top;
      g.w = int(bmp.width);
      g.h = int(bmp.rows);
      g.coverage.resize(size_t(g.w) * g.h);
      // The slot is reused by the next load, hence the copy. Rows are pitch bytes apart, which may
      // be more than the width.
      for (int r = 0; r < g.h; ++r)
        for (int c = 0; c < g.w; ++c)
          g.coverage[size_t(r) * g.w + c] = bmp.buffer[r * bmp.pitch + c];
      // The first glyph sets the box outright; growing it from zeros would wrongly take in the pen
      // origin.
      if (!any) {
        layout.inkLeft = g.x;
        layout.inkRight = g.x + g.w;
        layout.inkTop = g.y;
        layout.inkBottom = g.y + g.h;
        any = true;
      } else {
        layout.inkLeft = std::min(layout.inkLeft, g.x);
        layout.inkRight = std::max(layout.inkRight, g.x + g.w);
        layout.inkTop = std::min(layout.inkTop, g.y);
        layout.inkBottom = std::max(layout.inkBottom, g.y + g.h);
      }
      layout.glyphs.push_back(std::move(g));
    }
    pen += float(slot->advance.x) / 64.0f + style.tracking;
    previous = index;
  }
  // Empty text is a success with zero ink width, distinct from the -1 of a missing font.
  layout.ok = true;
  return layout;
}

}  // namespace

bool FontAvailable(FontFace face) { return Face(face) != nullptr; }

float MeasureTextLine(const std::string& text, const TextStyle& style) {
  const Layout layout = LayOut(text, style);
  if (!layout.ok) return -1;
  return float(layout.inkRight - layout.inkLeft);
}

float DrawTextLine(Mask& m, const std::string& text, const TextStyle& style, float cx, float cy) {
  const Layout layout = LayOut(text, style);
  if (!layout.ok) return -1;
  const int width = layout.inkRight - layout.inkLeft;
  const int height = layout.inkBottom - layout.inkTop;
  // Subtracting inkLeft centres the ink, not the pen origin: width 100, inkLeft 3 and cx 200 give
  // 147, so ink starts at 150.
  const int ox = int(std::lround(cx - float(width) * 0.5f)) - layout.inkLeft;
  const int oy = int(std::lround(cy - float(height) * 0.5f)) - layout.inkTop;
  for (const PlacedGlyph& g : layout.glyphs)
    for (int r = 0; r < g.h; ++r)
      for (int c = 0; c < g.w; ++c) {
        const int x = ox + g.x + c, y = oy + g.y + r;
        if (x < 0 || y < 0 || x >= m.Width() || y >= m.Height()) continue;
        float& v = m.At(x, y);
        // Overlapping glyphs add up, capped at full coverage: 0.7 and 0.5 give 1.
        v = std::min(1.0f, v + float(g.coverage[size_t(r) * g.w + c]) / 255.0f);
      }
  return float(width);
}

}  // namespace datagen
