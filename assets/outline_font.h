// outline_font.h - 255 extruded glyphs of an outline font in display lists,
// and a printf-style line of text centred on the current origin.
//
// Building needs the display window's GL context current on g_deviceContext.
// Drawing sets no colour, texture or blending state and leaves its centring
// translation on the model-view matrix. Nothing is ever released: the lists
// end with the context. Depends on GL and the platform's outline fonts.
#pragma once

#include <GL/gl.h>

#include "platform/platform.h"

extern GLuint g_fontBase;                       // first of 256 display lists
extern plat::GlyphMetricsFloat g_glyphMetrics[256];

void BuildOutlineFont();
// Text longer than 255 characters is cut at 255.
void DrawCenteredText(const char* format, ...) __attribute__((format(printf, 1, 2)));
