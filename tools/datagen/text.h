// text.h - lines of text rendered with FreeType into coverage masks, for the
// titles on the show's pictures.
//
// Fonts are read from the system's font folders (DejaVu Sans Bold, Comic Neue
// Bold); no fontconfig, so the same files give the same pixels. Draws no
// colour: callers paint or add the masks onto a canvas (canvas.h).
// Depends on FreeType.
#pragma once

#include <string>

#include "tools/datagen/canvas.h"

namespace datagen {

enum class FontFace {
  kSansBold,   // DejaVu Sans Bold
  kSansLight,  // DejaVu Sans ExtraLight
  kRounded,    // Comic Neue Bold, else DejaVu Sans Bold
};

// True when the font file for the face was found and opened.
bool FontAvailable(FontFace face);

struct TextStyle {
  FontFace face = FontFace::kSansBold;
  float pixelSize = 48;  // em size in pixels
  float tracking = 0;    // extra space between letters, in pixels
};

// Draws one line of text (ASCII) into `m`, centred horizontally on cx and
// with its ink centred vertically on cy. Returns the ink's width in pixels,
// or -1 if the font is missing.
float DrawTextLine(Mask& m, const std::string& text, const TextStyle& style, float cx, float cy);

// The ink width the line would have, without drawing it.
float MeasureTextLine(const std::string& text, const TextStyle& style);

}  // namespace datagen
