// glyph_outlines.cpp - outline fonts for GL: CreateFont finds the nearest
// installed face (font_faces.h); UseFontOutlines turns the glyphs of the
// font selected into a device context into extruded display lists.
//
// Outlines come from FreeType in font units and are scaled to em units (the
// em square is 1.0 high), flattened into polylines and filled with the GLU
// tessellator; a deviation of 0 means one design unit of the font. Nothing
// here knows about windows: the lists go into whatever GL context is current.
// No hinting, no bitmaps, no face kept open between calls.
// Depends on FreeType, GL and GLU, and on a face look-up (font_faces.h).
#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/common/call_watch.h"
#include "platform/common/font_faces.h"
#include "platform/common/gdi_objects.h"
#include "platform/platform.h"

namespace plat {
namespace {

// A font is only a description until its outlines are asked for: the face
// file is opened by UseFontOutlines, not kept open by the handle.
struct FontObject : GdiObject {
  std::string file;
  int faceIndex = 0;
  int height = 0;
  int weight = 0;
  bool italic = false;
  std::uint32_t charSet = ANSI_CHARSET;
  std::string faceName;
};

// Codes are bytes of the font's ANSI character set (Windows-1252); FreeType
// wants Unicode. Codes beyond a byte are taken as Unicode already.
char32_t AnsiToUnicode(std::uint32_t code) {
  if (code > 0xFF) return static_cast<char32_t>(code);
  char byte = static_cast<char>(code);
  char16_t unit = 0;
  if (MultiByteToWideChar(CP_WINDOWS_1252, 0, &byte, 1, &unit, 1) != 1) return static_cast<char32_t>(code);
  return unit;
}

// The most segments one curve is cut into, whatever the deviation asked for.
constexpr int kMaxSegments = 64;

using Vertex = std::array<GLdouble, 3>;  // what the GLU tessellator reads
using Contour = std::vector<Vertex>;

struct Flattener {
  double scale = 1.0;      // font units to em
  double deviation = 0.0;  // em: the farthest a chord may stray from its curve
  std::vector<Contour> contours;
  double lastX = 0, lastY = 0;

  void Add(double x, double y) {
    Contour& c = contours.back();
    if (!c.empty() && c.back()[0] == x && c.back()[1] == y) return;
    c.push_back({x, y, 0.0});
  }
  // Enough equal steps in t that every chord stays within `deviation` of the
  // curve, from the bound on a Bezier curve's second derivative: big round
  // curves get many segments, short ones few.
  int Segments(double secondDifference, double factor) const {
    double n = std::ceil(std::sqrt(factor * secondDifference / deviation));
    return std::clamp(static_cast<int>(n), 1, kMaxSegments);
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->contours.emplace_back();
  f->lastX = to->x * f->scale;
  f->lastY = to->y * f->scale;
  f->Add(f->lastX, f->lastY);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->lastX = to->x * f->scale;
  f->lastY = to->y * f->scale;
  f->Add(f->lastX, f->lastY);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  double x0 = f->lastX, y0 = f->lastY;
  double x1 = control->x * f->scale, y1 = control->y * f->scale;
  double x2 = to->x * f->scale, y2 = to->y * f->scale;
  int n = f->Segments(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2), 0.25);
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1.0 - t;
    f->Add(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
  }
  f->lastX = x2;
  f->lastY = y2;
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  double x0 = f->lastX, y0 = f->lastY;
  double x1 = control1->x * f->scale, y1 = control1->y * f->scale;
  double x2 = control2->x * f->scale, y2 = control2->y * f->scale;
  double x3 = to->x * f->scale, y3 = to->y * f->scale;
  double d = std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2), std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
  int n = f->Segments(d, 0.75);
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1.0 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    f->Add(a * x0 + b * x1 + c * x2 + e * x3, a * y0 + b * y1 + c * y2 + e * y3);
  }
  f->lastX = x3;
  f->lastY = y3;
  return 0;
}

// Collects the tessellator's output as a plain list of triangles.
struct Tessellation {
  std::vector<const GLdouble*> triangles;  // three per triangle
  std::deque<Vertex> combined;             // stable addresses for new vertices
  bool failed = false;
};

void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEnd(void*) {}
// Asking for edge flags makes the tessellator give separate triangles only.
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY TessVertex(void* vertex, void* user) {
  static_cast<Tessellation*>(user)->triangles.push_back(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* t = static_cast<Tessellation*>(user);
  t->combined.push_back({coords[0], coords[1], coords[2]});
  *out = t->combined.back().data();
}
void GLAPIENTRY TessError(GLenum, void* user) { static_cast<Tessellation*>(user)->failed = true; }

template <typename F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

struct Glyph {
  std::vector<Contour> contours;  // closed polylines, em units, no repeated end point
  std::vector<const GLdouble*> triangles;
  std::deque<Vertex> combined;
  bool fillLeft = false;  // the filled side of each contour, seen along its direction
  GlyphMetricsFloat metrics;
};

bool LoadGlyph(FT_Face face, std::uint32_t code, float deviation, GLUtesselator* tess, Glyph* glyph) {
  FT_UInt index = FT_Get_Char_Index(face, AnsiToUnicode(code));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

  Flattener flat;
  flat.scale = 1.0 / face->units_per_EM;
  // No deviation means one design unit of the font, as the desktop defines it.
  flat.deviation = deviation > 0.0f ? deviation : flat.scale;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &flat) != 0) return false;

  for (Contour& c : flat.contours) {
    if (c.size() > 1 && c.front() == c.back()) c.pop_back();
  }
  flat.contours.erase(std::remove_if(flat.contours.begin(), flat.contours.end(),
                                     [](const Contour& c) { return c.size() < 3; }),
                      flat.contours.end());
  glyph->contours = std::move(flat.contours);
  glyph->fillLeft = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_FILL_LEFT;

  GlyphMetricsFloat& m = glyph->metrics;
  m = GlyphMetricsFloat{};
  m.gmfCellIncX = static_cast<float>(slot->metrics.horiAdvance * flat.scale);
  m.gmfCellIncY = 0.0f;
  if (!glyph->contours.empty()) {
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const Contour& c : glyph->contours) {
      for (const Vertex& v : c) {
        minX = std::min(minX, v[0]);
        maxX = std::max(maxX, v[0]);
        minY = std::min(minY, v[1]);
        maxY = std::max(maxY, v[1]);
      }
    }
    m.gmfBlackBoxX = static_cast<float>(maxX - minX);
    m.gmfBlackBoxY = static_cast<float>(maxY - minY);
    m.gmfptGlyphOrigin.x = static_cast<float>(minX);
    m.gmfptGlyphOrigin.y = static_cast<float>(maxY);  // the black box's top-left corner
  }

  if (glyph->contours.empty()) return true;
  Tessellation result;
  gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                  (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessBeginPolygon(tess, &result);
  for (Contour& c : glyph->contours) {
    gluTessBeginContour(tess);
    for (Vertex& v : c) gluTessVertex(tess, v.data(), v.data());
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  if (result.failed || result.triangles.size() % 3 != 0) return false;
  glyph->triangles = std::move(result.triangles);
  glyph->combined = std::move(result.combined);
  return true;
}

// One glyph is one GL_TRIANGLES primitive, the sides' quads split in two:
// Mesa's feedback and selection modes drop a list's primitive that follows
// one of another type, so a single type keeps picking and feedback whole.
void EmitPolygons(const Glyph& g, float depth) {
  glBegin(GL_TRIANGLES);
  glNormal3f(0.0f, 0.0f, 1.0f);
  for (const GLdouble* v : g.triangles) glVertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), 0.0f);
  if (depth != 0.0f) {
    // The back face is the front one turned over: same triangles, reversed.
    glNormal3f(0.0f, 0.0f, -1.0f);
    for (auto it = g.triangles.rbegin(); it != g.triangles.rend(); ++it) {
      glVertex3f(static_cast<float>((*it)[0]), static_cast<float>((*it)[1]), -depth);
    }
    for (const Contour& c : g.contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Vertex& a = c[i];
        const Vertex& b = c[(i + 1) % c.size()];
        float ax = static_cast<float>(a[0]), ay = static_cast<float>(a[1]);
        float bx = static_cast<float>(b[0]), by = static_cast<float>(b[1]);
        float dx = bx - ax, dy = by - ay;
        float length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0f) continue;
        // Outward is away from the filled side; each quad winds
        // counter-clockwise seen from outside.
        std::array<std::array<float, 3>, 4> quad;
        if (g.fillLeft) {
          glNormal3f(dy / length, -dx / length, 0.0f);
          quad = {{{ax, ay, 0.0f}, {ax, ay, -depth}, {bx, by, -depth}, {bx, by, 0.0f}}};
        } else {
          glNormal3f(-dy / length, dx / length, 0.0f);
          quad = {{{ax, ay, 0.0f}, {bx, by, 0.0f}, {bx, by, -depth}, {ax, ay, -depth}}};
        }
        for (int k : {0, 1, 2, 0, 2, 3}) glVertex3fv(quad[k].data());
      }
    }
  }
  glEnd();
}

// Outlines as separate segments, front and back, joined at every point.
void EmitLines(const Glyph& g, float depth) {
  glBegin(GL_LINES);
  for (int side = 0; side < (depth != 0.0f ? 2 : 1); ++side) {
    float z = side == 0 ? 0.0f : -depth;
    for (const Contour& c : g.contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Vertex& a = c[i];
        const Vertex& b = c[(i + 1) % c.size()];
        glVertex3f(static_cast<float>(a[0]), static_cast<float>(a[1]), z);
        glVertex3f(static_cast<float>(b[0]), static_cast<float>(b[1]), z);
      }
    }
  }
  if (depth != 0.0f) {
    for (const Contour& c : g.contours) {
      for (const Vertex& v : c) {
        glVertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), 0.0f);
        glVertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), -depth);
      }
    }
  }
  glEnd();
}

// Lists that could not be built are left empty and their metrics zero, so
// they draw nothing and take no room.
void MarkUnbuilt(std::uint32_t listBase, std::uint32_t from, std::uint32_t to, GlyphMetricsFloat* metrics) {
  for (std::uint32_t i = from; i < to; ++i) {
    if (metrics != nullptr) metrics[i] = GlyphMetricsFloat{};
    if (listBase != 0) {
      glNewList(listBase + i, GL_COMPILE);
      glEndList();
    }
  }
}

}  // namespace

GdiHandle CreateFont(int height, int width, int escapement, int orientation, int weight, std::uint32_t italic,
                     std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet,
                     std::uint32_t outPrecision, std::uint32_t clipPrecision, std::uint32_t quality,
                     std::uint32_t pitchAndFamily, const char* faceName) {
  if (common::CallFails("CreateFont", [&] {
        std::string args;
        for (long long value : {static_cast<long long>(height), static_cast<long long>(width),
                                static_cast<long long>(escapement), static_cast<long long>(orientation),
                                static_cast<long long>(weight), static_cast<long long>(italic),
                                static_cast<long long>(underline), static_cast<long long>(strikeOut),
                                static_cast<long long>(charSet), static_cast<long long>(outPrecision),
                                static_cast<long long>(clipPrecision), static_cast<long long>(quality),
                                static_cast<long long>(pitchAndFamily)}) {
          args += std::to_string(value) + ", ";
        }
        return args + (faceName == nullptr ? std::string("null") : "\"" + std::string(faceName) + "\"");
      })) {
    return nullptr;
  }
  FaceFile face;
  if (!FindFaceFile(faceName, weight, italic != 0, &face)) return nullptr;
  auto* font = new FontObject;
  font->file = face.path;
  font->faceIndex = face.index;
  font->height = height;
  font->weight = weight;
  font->italic = italic != 0;
  font->charSet = charSet;
  font->faceName = faceName != nullptr ? faceName : "";
  return KeepUntilDeleted(font);
}

bool UseFontOutlines(DeviceContext dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase,
                     float deviation, float extrusion, int format, GlyphMetricsFloat* metrics) {
  if (common::CallFails("UseFontOutlines", [&] {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%u, %u, %u, %g, %g, %d", first, count, listBase,
                      static_cast<double>(deviation), static_cast<double>(extrusion), format);
        return DescribeDC(dc) + ", " + numbers;
      })) {
    return false;
  }
  if (count == 0) return true;
  if (listBase == 0 || listBase + count < listBase) return false;  // no list 0; no wrap-around
  const FontObject* font = dc != nullptr ? dynamic_cast<const FontObject*>(dc->font) : nullptr;
  if (font == nullptr || (format != WGL_FONT_POLYGONS && format != WGL_FONT_LINES)) {
    MarkUnbuilt(listBase, 0, count, metrics);
    return false;
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    MarkUnbuilt(listBase, 0, count, metrics);
    return false;
  }
  if (FT_New_Face(library, font->file.c_str(), font->faceIndex, &face) != 0 || face->units_per_EM == 0 ||
      !FT_IS_SCALABLE(face)) {
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    MarkUnbuilt(listBase, 0, count, metrics);
    return false;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    MarkUnbuilt(listBase, 0, count, metrics);
    return false;
  }
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(TessBegin));
  gluTessCallback(tess, GLU_TESS_END_DATA, Callback(TessEnd));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(TessEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(TessVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(TessCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(TessError));
  gluTessNormal(tess, 0.0, 0.0, 1.0);  // output triangles counter-clockwise seen from +z

  float depth = std::fabs(extrusion);
  bool allBuilt = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    Glyph glyph;
    if (!LoadGlyph(face, first + i, deviation, tess, &glyph)) {
      allBuilt = false;
      MarkUnbuilt(listBase, i, i + 1, metrics);
      continue;
    }
    if (metrics != nullptr) metrics[i] = glyph.metrics;
    glNewList(listBase + i, GL_COMPILE);
    if (format == WGL_FONT_POLYGONS) {
      EmitPolygons(glyph, depth);
    } else {
      EmitLines(glyph, depth);
    }
    glTranslatef(glyph.metrics.gmfCellIncX, glyph.metrics.gmfCellIncY, 0.0f);
    glEndList();
  }

  gluDeleteTess(tess);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return allBuilt;
}

}  // namespace plat
