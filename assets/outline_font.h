// outline_font.h - 255 extruded glyphs of an outline font in display lists,
// and a printf-style line of text centred on the current origin.
#pragma once

#include <GL/gl.h>

#include "platform/platform.h"

extern GLuint g_fontBase;                       // first of 256 display lists
extern plat::GlyphMetricsFloat g_glyphMetrics[256];

void BuildOutlineFont();
void DrawCenteredText(const char* format, ...) __attribute__((format(printf, 1, 2)));
