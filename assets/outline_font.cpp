// outline_font.cpp - the FPS line's font: extruded glyphs in display lists,
// laid out by the advances the platform reports.
#include "assets/outline_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/display_window.h"

GLuint g_fontBase = 0;
plat::GlyphMetricsFloat g_glyphMetrics[256];

void BuildOutlineFont() {
  g_fontBase = glGenLists(256);
  plat::GdiHandle font = plat::CreateFont(-12, 0, 0, 0, plat::FW_BOLD, 0, 0, 0, plat::ANSI_CHARSET,
                                          plat::OUT_TT_PRECIS, plat::CLIP_DEFAULT_PRECIS, plat::ANTIALIASED_QUALITY,
                                          plat::DEFAULT_PITCH | plat::FF_DONTCARE, "Comic Sans MS");
  plat::SelectObject(g_deviceContext, font);
  // 255, not 256: code 255 keeps an empty list and zero metrics.
  plat::UseFontOutlines(g_deviceContext, 0, 255, g_fontBase, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, g_glyphMetrics);
}

void DrawCenteredText(const char* format, ...) {
  if (format == nullptr) return;

  char text[256];
  std::va_list args;
  va_start(args, format);
  int written = std::vsnprintf(text, sizeof text, format, args);  // cuts at 255 characters
  va_end(args);
  if (written < 0) text[0] = '\0';

  float width = 0.0f;
  for (const char* c = text; *c != '\0'; ++c) width += g_glyphMetrics[static_cast<unsigned char>(*c)].gmfCellIncX;
  glTranslatef(-width / 2, 0.0f, 0.0f);

  glPushAttrib(GL_LIST_BIT);
  glListBase(g_fontBase);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}
