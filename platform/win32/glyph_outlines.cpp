// glyph_outlines.cpp - the outline font: the system's CreateFontA and
// wglUseFontOutlinesA, which builds one display list per character from the
// TrueType outlines of the font selected into the device context.
#include <vector>

#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

// Both functions hand their work to the system. CreateFont passes its arguments on unchanged and
// converts only the returned handle, so a null handle from the system stays null for the caller to
// test. UseFontOutlines works from whatever font is selected into its device context, so the
// caller has to select the font before asking for the lists.
GdiHandle CreateFont(int height, int width, int escapement, int orientation, int weight, std::uint32_t italic,
                     std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet,
                     std::uint32_t outPrecision, std::uint32_t clipPrecision, std::uint32_t quality,
                     std::uint32_t pitchAndFamily, const char* faceName) {
  return Ours(static_cast<HGDIOBJ>(::CreateFontA(height, width, escapement, orientation, weight, italic, underline,
                                                 strikeOut, charSet, outPrecision, clipPrecision, quality,
                                                 pitchAndFamily, faceName)));
}

bool UseFontOutlines(DeviceContext dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase,
                     float deviation, float extrusion, int format, GlyphMetricsFloat* metrics) {
  // The system fills records of its own type, so they land here first. The vector stays empty when
  // the caller wants no metrics, and the copy loop then does nothing.
  std::vector<GLYPHMETRICSFLOAT> system(metrics != nullptr ? count : 0);
  const BOOL built = ::wglUseFontOutlinesA(Sys(dc), first, count, listBase, deviation, extrusion, format,
                                           metrics != nullptr ? system.data() : nullptr);
  // Metrics are copied only after a successful build, so a failure leaves the caller's array
  // untouched. With a count of 96, elements 0 to 95 are written: the array needs room for at least
  // count records.
  for (std::size_t i = 0; built != FALSE && i < system.size(); ++i) {
    metrics[i].gmfBlackBoxX = system[i].gmfBlackBoxX;
    metrics[i].gmfBlackBoxY = system[i].gmfBlackBoxY;
    metrics[i].gmfptGlyphOrigin.x = system[i].gmfptGlyphOrigin.x;
    metrics[i].gmfptGlyphOrigin.y = system[i].gmfptGlyphOrigin.y;
    metrics[i].gmfCellIncX = system[i].gmfCellIncX;
    metrics[i].gmfCellIncY = system[i].gmfCellIncY;
  }
  return built != FALSE;
}

}  // namespace plat
