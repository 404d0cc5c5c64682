// Outline fonts: face lookup through fontconfig, and the extruded display
// lists and em-unit metrics built from the selected font's outlines, checked
// with GL feedback (the geometry a list really sends) and with pixels.
#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::GLTest;
using Point = std::array<float, 3>;
using Polygon = std::vector<Point>;

constexpr const char* kComicNeueBold = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf";

// The viewport shows x from -1 to 3 and y from -1 to 2 em, 80 pixels to the em;
// z from +1 (near) to -1 (far).
constexpr float kPixelsPerEm = 80.0f;

void SetUpEmView(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 3, -1, 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Back from window coordinates to em units.
Point FromWindow(const float* v) {
  return {-1.0f + v[0] / kPixelsPerEm, -1.0f + v[1] / kPixelsPerEm, 1.0f - 2.0f * v[2]};
}

// The polygons that `draw` sends, in em units; lines and points are counted
// as polygons too, so nothing drawn slips by.
std::vector<Polygon> Capture(const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint size = glRenderMode(GL_RENDER);
  EXPECT_GE(size, 0) << "feedback buffer overflow";
  std::vector<Polygon> polygons;
  for (GLint i = 0; i < size;) {
    GLenum token = static_cast<GLenum>(buffer[i++]);
    int vertices = 0;
    switch (token) {
      case GL_POLYGON_TOKEN:
        vertices = static_cast<int>(buffer[i++]);
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        vertices = 2;
        break;
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        vertices = 1;
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++i;
        continue;
      default:
        ADD_FAILURE() << "unknown feedback token " << token;
        return polygons;
    }
    Polygon p;
    for (int k = 0; k < vertices; ++k, i += 3) p.push_back(FromWindow(&buffer[i]));
    polygons.push_back(p);
  }
  return polygons;
}

float SignedArea(const Polygon& p) {
  float area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area / 2;
}

struct Box {
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
};

Box Bounds(const std::vector<Polygon>& polygons) {
  Box b;
  for (const Polygon& p : polygons) {
    for (const Point& v : p) {
      b.minX = std::min(b.minX, v[0]);
      b.maxX = std::max(b.maxX, v[0]);
      b.minY = std::min(b.minY, v[1]);
      b.maxY = std::max(b.maxY, v[1]);
      b.minZ = std::min(b.minZ, v[2]);
      b.maxZ = std::max(b.maxZ, v[2]);
    }
  }
  return b;
}

float ModelViewX() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return m[12];
}

plat::GlyphMetricsFloat Poisoned() {
  plat::GlyphMetricsFloat m;
  m.gmfBlackBoxX = m.gmfBlackBoxY = m.gmfCellIncX = m.gmfCellIncY = 7.0f;
  m.gmfptGlyphOrigin.x = m.gmfptGlyphOrigin.y = 7.0f;
  return m;
}

bool IsZero(const plat::GlyphMetricsFloat& m) {
  return m.gmfBlackBoxX == 0 && m.gmfBlackBoxY == 0 && m.gmfptGlyphOrigin.x == 0 && m.gmfptGlyphOrigin.y == 0 &&
         m.gmfCellIncX == 0 && m.gmfCellIncY == 0;
}

plat::GdiHandle ShowFont() {
  return plat::CreateFont(-12, 0, 0, 0, plat::FW_BOLD, 0, 0, 0, plat::ANSI_CHARSET, plat::OUT_TT_PRECIS,
                          plat::CLIP_DEFAULT_PRECIS, plat::ANTIALIASED_QUALITY, plat::DEFAULT_PITCH | plat::FF_DONTCARE,
                          "Comic Sans MS");
}

// Swaps in a fontconfig set-up that sees only `fontDir` (none when empty) and
// puts the system's back afterwards.
class FontconfigScope {
 public:
  explicit FontconfigScope(const std::string& root, const std::string& fontDir) {
    std::string config = root + "/fonts.conf";
    testing_support::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig>\n" +
                                           (fontDir.empty() ? std::string() : "<dir>" + fontDir + "</dir>\n") +
                                           "<cachedir>" + root + "/cache</cachedir>\n</fontconfig>\n");
    const char* old = std::getenv("FONTCONFIG_FILE");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    FcInitReinitialize();
  }
  ~FontconfigScope() {
    if (hadOld_) {
      setenv("FONTCONFIG_FILE", old_.c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
    FcInitReinitialize();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

class GlyphOutlines : public GLTest {
 protected:
  static constexpr std::uint32_t kCount = 256;

  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    SetUpEmView(kWidth, kHeight);
    base_ = glGenLists(kCount);
    ASSERT_NE(base_, 0u);
    for (auto& m : metrics_) m = Poisoned();
  }

  // Builds codes 0..254 of the show's font, extruded 0.2 em.
  bool BuildShowFont(int format = plat::WGL_FONT_POLYGONS) {
    owned_.reset(ShowFont());
    if (owned_ == nullptr) return false;
    dc_.font = owned_.get();
    return plat::UseFontOutlines(&dc_, 0, 255, base_, 0.0f, 0.2f, format, metrics_);
  }

  // The geometry of list `base_ + code` drawn at the origin.
  std::vector<Polygon> Glyph(unsigned code) {
    glLoadIdentity();
    return Capture([&] { glCallList(base_ + code); });
  }

  plat::DeviceContextObject dc_;
  std::unique_ptr<plat::GdiObject> owned_;
  GLuint base_ = 0;
  plat::GlyphMetricsFloat metrics_[kCount];
};

TEST(CreateFont, FindsTheNearestInstalledFaceForAnyName) {
  for (const char* name : {"Comic Sans MS", "No Such Face At All", ""}) {
    plat::GdiHandle font = plat::CreateFont(-12, 0, 0, 0, plat::FW_BOLD, 0, 0, 0, plat::ANSI_CHARSET,
                                            plat::OUT_TT_PRECIS, 0, 0, 0, name);
    EXPECT_NE(font, nullptr) << name;
    delete font;
  }
}

TEST(CreateFont, IsNullWhenNoFaceIsInstalled) {
  testing_support::TempWorkingDir dir;
  FontconfigScope noFonts(dir.Path(), "");
  EXPECT_EQ(ShowFont(), nullptr);
}

// Advances and exact outline bounds straight from FreeType for the face the
// show's font must resolve to; they also prove that codes go through
// Windows-1252.
TEST_F(GlyphOutlines, ComicSansBoldIsComicNeueBoldWithAnsiCodes) {
  if (!std::filesystem::exists(kComicNeueBold)) GTEST_SKIP() << "fonts-comic-neue is not installed";
  ASSERT_TRUE(BuildShowFont());

  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, kComicNeueBold, 0, &face), 0);
  struct Case {
    unsigned code;
    FT_ULong unicode;
  };
  for (Case c : {Case{'W', 'W'}, Case{'i', 'i'}, Case{' ', ' '}, Case{'O', 'O'}, Case{'o', 'o'}, Case{'S', 'S'},
                 Case{'@', '@'}, Case{'3', '3'}, Case{0x80, 0x20AC}, Case{0x85, 0x2026},
                 Case{0x99, 0x2122}, Case{0x9F, 0x0178}, Case{0xE9, 0xE9}, Case{0xFE, 0xFE}}) {
    FT_UInt index = FT_Get_Char_Index(face, c.unicode);
    ASSERT_NE(index, 0u) << std::hex << c.unicode;
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), 0);
    float advance = static_cast<float>(face->glyph->metrics.horiAdvance) / face->units_per_EM;
    const plat::GlyphMetricsFloat& m = metrics_[c.code];
    EXPECT_NEAR(m.gmfCellIncX, advance, 1e-6) << "code " << std::hex << c.code;
    EXPECT_EQ(m.gmfCellIncY, 0.0f);
    if (c.code == ' ') continue;
    FT_BBox box;
    ASSERT_EQ(FT_Outline_Get_BBox(&face->glyph->outline, &box), 0);
    float unit = 1.0f / face->units_per_EM, tolerance = 1.01f * unit;
    EXPECT_NEAR(m.gmfptGlyphOrigin.x, box.xMin * unit, tolerance) << std::hex << c.code;
    EXPECT_NEAR(m.gmfptGlyphOrigin.y, box.yMax * unit, tolerance) << std::hex << c.code;
    EXPECT_NEAR(m.gmfBlackBoxX, (box.xMax - box.xMin) * unit, 2 * tolerance) << std::hex << c.code;
    EXPECT_NEAR(m.gmfBlackBoxY, (box.yMax - box.yMin) * unit, 2 * tolerance) << std::hex << c.code;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Points on the exact curves of a FreeType outline, in em.
struct CurveSampler {
  float unit = 1;
  FT_Vector last{};
  std::vector<std::array<float, 2>> points;
  void Add(double x, double y) { points.push_back({static_cast<float>(x * unit), static_cast<float>(y * unit)}); }
  static int Move(const FT_Vector* to, void* user) {
    static_cast<CurveSampler*>(user)->last = *to;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    static_cast<CurveSampler*>(user)->last = *to;
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<CurveSampler*>(user);
    for (int i = 1; i < 50; ++i) {
      double t = i / 50.0, u = 1 - t;
      s->Add(u * u * s->last.x + 2 * u * t * c->x + t * t * to->x, u * u * s->last.y + 2 * u * t * c->y + t * t * to->y);
    }
    s->last = *to;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<CurveSampler*>(user);
    for (int i = 1; i < 50; ++i) {
      double t = i / 50.0, u = 1 - t;
      double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      s->Add(a * s->last.x + b * c1->x + c * c2->x + d * to->x, a * s->last.y + b * c1->y + c * c2->y + d * to->y);
    }
    s->last = *to;
    return 0;
  }
};

float DistanceToSegment(const std::array<float, 2>& p, const Point& a, const Point& b) {
  float dx = b[0] - a[0], dy = b[1] - a[1];
  float length2 = dx * dx + dy * dy;
  float t = length2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// With no deviation given, the flattened outline (the sides' edges, seen
// from the front) stays within about one design unit of every curve.
TEST_F(GlyphOutlines, FlattensCurvesToWithinADesignUnit) {
  if (!std::filesystem::exists(kComicNeueBold)) GTEST_SKIP() << "fonts-comic-neue is not installed";
  ASSERT_TRUE(BuildShowFont());
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, kComicNeueBold, 0, &face), 0);
  float unit = 1.0f / face->units_per_EM;
  for (char code : {'O', 'S', '@', 'g'}) {
    ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE), 0);
    CurveSampler sampler;
    sampler.unit = unit;
    FT_Outline_Funcs funcs{};
    funcs.move_to = CurveSampler::Move;
    funcs.line_to = CurveSampler::Line;
    funcs.conic_to = CurveSampler::Conic;
    funcs.cubic_to = CurveSampler::Cubic;
    ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &sampler), 0);
    ASSERT_FALSE(sampler.points.empty());

    std::vector<std::pair<Point, Point>> edges;
    for (const Polygon& p : Glyph(static_cast<unsigned char>(code))) {
      Box b = Bounds({p});
      if (b.minZ > -1e-3f || b.maxZ < -0.2f + 1e-3f) continue;  // a face, not a side
      for (int k = 0; k < 3; ++k) {
        if (std::fabs(p[k][2] - p[(k + 1) % 3][2]) < 1e-3f) edges.push_back({p[k], p[(k + 1) % 3]});
      }
    }
    ASSERT_FALSE(edges.empty());
    float worst = 0;
    for (const auto& point : sampler.points) {
      float nearest = 1e9f;
      for (const auto& e : edges) nearest = std::min(nearest, DistanceToSegment(point, e.first, e.second));
      worst = std::max(worst, nearest);
    }
    // Feedback's window coordinates add a little rounding of their own.
    EXPECT_LT(worst, 1.5f * unit) << code;
    EXPECT_GT(edges.size(), 20u) << code;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST_F(GlyphOutlines, BuildsEveryCodeAskedForAndNoOther) {
  ASSERT_TRUE(BuildShowFont());
  for (unsigned code = 0x21; code < 0x7F; ++code) {
    EXPECT_GT(metrics_[code].gmfCellIncX, 0.0f) << code;
    EXPECT_GT(metrics_[code].gmfBlackBoxX, 0.0f) << code;
    EXPECT_FALSE(Glyph(code).empty()) << code;
  }
  for (unsigned code = 0xA1; code < 0xFF; ++code) {
    if (code == 0xAD) continue;  // the soft hyphen may have no ink
    EXPECT_FALSE(Glyph(code).empty()) << code;
  }
  // One past the range: untouched metrics, an empty list.
  EXPECT_EQ(metrics_[255].gmfCellIncX, 7.0f);
  EXPECT_TRUE(Glyph(255).empty());
  EXPECT_EQ(ModelViewX(), 0.0f);
}

TEST_F(GlyphOutlines, SpaceHasAnAdvanceButNoInk) {
  ASSERT_TRUE(BuildShowFont());
  EXPECT_GT(metrics_[' '].gmfCellIncX, 0.0f);
  EXPECT_EQ(metrics_[' '].gmfBlackBoxX, 0.0f);
  EXPECT_EQ(metrics_[' '].gmfBlackBoxY, 0.0f);
  EXPECT_TRUE(Glyph(' ').empty());
}

TEST_F(GlyphOutlines, EachListEndsByMovingTheOriginByItsAdvance) {
  ASSERT_TRUE(BuildShowFont());
  for (unsigned code : {unsigned{'W'}, unsigned{' '}, unsigned{'.'}, 0xE9u, 0x80u}) {
    glLoadIdentity();
    glCallList(base_ + code);
    EXPECT_FLOAT_EQ(ModelViewX(), metrics_[code].gmfCellIncX) << code;
  }
  glLoadIdentity();
  GLubyte line[] = {'A', 'W', 0xE9};
  glListBase(base_);
  glCallLists(3, GL_UNSIGNED_BYTE, line);
  EXPECT_NEAR(ModelViewX(), metrics_['A'].gmfCellIncX + metrics_['W'].gmfCellIncX + metrics_[0xE9].gmfCellIncX,
              1e-5);
}

// The black box and origin describe exactly the geometry drawn: em units, the
// origin at the box's top-left corner, the front at z 0, the back 0.2 em behind.
TEST_F(GlyphOutlines, GeometryIsOneEmHighExtrudedAlongNegativeZ) {
  ASSERT_TRUE(BuildShowFont());
  for (unsigned code : {unsigned{'W'}, unsigned{'g'}, unsigned{'O'}, 0xE9u, 0x80u}) {
    const plat::GlyphMetricsFloat& m = metrics_[code];
    Box b = Bounds(Glyph(code));
    EXPECT_NEAR(b.minX, m.gmfptGlyphOrigin.x, 2e-3) << code;
    EXPECT_NEAR(b.maxX, m.gmfptGlyphOrigin.x + m.gmfBlackBoxX, 2e-3) << code;
    EXPECT_NEAR(b.maxY, m.gmfptGlyphOrigin.y, 2e-3) << code;
    EXPECT_NEAR(b.minY, m.gmfptGlyphOrigin.y - m.gmfBlackBoxY, 2e-3) << code;
    EXPECT_NEAR(b.maxZ, 0.0f, 1e-3) << code;
    EXPECT_NEAR(b.minZ, -0.2f, 1e-3) << code;
    EXPECT_GT(m.gmfBlackBoxY, 0.3f) << code;  // em units, not pixels or font units
    EXPECT_LT(m.gmfBlackBoxY, 1.2f) << code;
  }
  EXPECT_LT(metrics_['g'].gmfptGlyphOrigin.y - metrics_['g'].gmfBlackBoxY, 0.0f);  // a descender
  EXPECT_GT(metrics_[0xE9].gmfptGlyphOrigin.y, metrics_['e'].gmfptGlyphOrigin.y);  // the accent
}

TEST_F(GlyphOutlines, ZeroExtrusionGivesAFlatGlyph) {
  owned_.reset(ShowFont());
  ASSERT_NE(owned_, nullptr);
  dc_.font = owned_.get();
  ASSERT_TRUE(plat::UseFontOutlines(&dc_, 'W', 1, base_, 0.0f, 0.0f, plat::WGL_FONT_POLYGONS, metrics_));
  Box b = Bounds(Glyph(0));
  EXPECT_NEAR(b.minZ, 0.0f, 1e-3);
  EXPECT_NEAR(b.maxZ, 0.0f, 1e-3);
  EXPECT_GT(metrics_[0].gmfBlackBoxX, 0.5f);  // entry 0 is the first code asked for
}

bool InsideAny(const std::vector<Polygon>& triangles, float x, float y) {
  for (const Polygon& t : triangles) {
    float d0 = (t[1][0] - t[0][0]) * (y - t[0][1]) - (t[1][1] - t[0][1]) * (x - t[0][0]);
    float d1 = (t[2][0] - t[1][0]) * (y - t[1][1]) - (t[2][1] - t[1][1]) * (x - t[1][0]);
    float d2 = (t[0][0] - t[2][0]) * (y - t[2][1]) - (t[0][1] - t[2][1]) * (x - t[2][0]);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
  }
  return false;
}

// Front faces wind counter-clockwise seen from +z and back faces seen from -z,
// covering the same area; each side faces away from the letter: a step from
// it along its winding's normal leaves the letter, a step against enters it.
TEST_F(GlyphOutlines, FacesWindOutwards) {
  ASSERT_TRUE(BuildShowFont());
  for (unsigned code : {unsigned{'W'}, unsigned{'O'}, unsigned{'8'}, unsigned{'&'}}) {
    float frontArea = 0, backArea = 0;
    std::vector<Polygon> front, sides;
    for (const Polygon& p : Glyph(code)) {
      ASSERT_EQ(p.size(), 3u);
      Box b = Bounds({p});
      float area = SignedArea(p);
      if (b.minZ > -1e-3f) {
        EXPECT_GE(area, -1e-6f) << code;
        frontArea += area;
        front.push_back(p);
      } else if (b.maxZ < -0.2f + 1e-3f) {
        EXPECT_LE(area, 1e-6f) << code;
        backArea += area;
      } else {
        sides.push_back(p);
      }
    }
    EXPECT_GT(frontArea, 0.05f) << code;
    EXPECT_NEAR(frontArea, -backArea, 1e-4) << code;

    int outward = 0, judged = 0;
    for (const Polygon& p : sides) {
      float ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
      float vx = p[2][0] - p[0][0], vy = p[2][1] - p[0][1], vz = p[2][2] - p[0][2];
      float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz;
      float length = std::hypot(nx, ny);
      if (length < 1e-7f) continue;
      nx /= length;
      ny /= length;
      float cx = (p[0][0] + p[1][0] + p[2][0]) / 3, cy = (p[0][1] + p[1][1] + p[2][1]) / 3;
      constexpr float kStep = 2e-3f;
      ++judged;
      outward += !InsideAny(front, cx + kStep * nx, cy + kStep * ny) && InsideAny(front, cx - kStep * nx, cy - kStep * ny);
    }
    EXPECT_GT(judged, 20) << code;
    EXPECT_GT(outward, judged * 9 / 10) << code;
  }
}

// The front faces alone, seen from the front with back faces culled, are what
// shows: culling must not remove them.
TEST_F(GlyphOutlines, FrontFacesSurviveBackFaceCulling) {
  ASSERT_TRUE(BuildShowFont());
  float all = 0, culled = 0;
  for (const Polygon& p : Glyph('W')) all += std::fabs(SignedArea(p));
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const Polygon& p : Glyph('W')) culled += std::fabs(SignedArea(p));
  glDisable(GL_CULL_FACE);
  EXPECT_NEAR(culled, all / 2, 1e-4f);
  EXPECT_GT(culled, 0.05f);
}

// Render the glyph large and look at it: ink where the letter is, none in the
// counter of an O (the hole must stay a hole) and none beside the black box.
TEST_F(GlyphOutlines, GlyphsAreVisibleWithTheirHolesOpen) {
  ASSERT_TRUE(BuildShowFont());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glLoadIdentity();
  glCallList(base_ + 'O');

  const plat::GlyphMetricsFloat& m = metrics_['O'];
  auto pixel = [&](float x, float y) {  // em to window pixel, y from the top
    int px = static_cast<int>((x + 1.0f) * kPixelsPerEm);
    int py = kHeight - 1 - static_cast<int>((y + 1.0f) * kPixelsPerEm);
    return PixelAt(px, py)[0];
  };
  float midY = m.gmfptGlyphOrigin.y - m.gmfBlackBoxY / 2;
  float left = m.gmfptGlyphOrigin.x, right = left + m.gmfBlackBoxX;
  EXPECT_EQ(pixel((left + right) / 2, midY), 0) << "counter filled";
  EXPECT_EQ(pixel(left - 0.05f, midY), 0);
  EXPECT_EQ(pixel(right + 0.05f, midY), 0);
  // The left stroke: some lit pixel in the first fifth of the box.
  int lit = 0;
  for (float x = left; x < left + m.gmfBlackBoxX / 5; x += 1.0f / kPixelsPerEm) lit += pixel(x, midY) == 255;
  EXPECT_GT(lit, 2);
}

// Seen from the side (turned a quarter about y), the glyph is a band as wide
// as its depth: 0.2 em, from z 0 towards -0.2, now drawn from x 0 to 0.2.
TEST_F(GlyphOutlines, SideViewShowsTheExtrusionDepth) {
  ASSERT_TRUE(BuildShowFont());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glLoadIdentity();
  glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);  // depth, -z, now runs along +x
  glCallList(base_ + 'H');
  std::vector<unsigned char> rgba = gl_.ReadPixels();
  int minX = kWidth, maxX = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (rgba[(y * kWidth + x) * 4] == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  ASSERT_GE(maxX, 0) << "nothing drawn";
  EXPECT_NEAR((minX / kPixelsPerEm) - 1.0f, 0.0f, 1.5f / kPixelsPerEm);
  EXPECT_NEAR(((maxX + 1) / kPixelsPerEm) - 1.0f, 0.2f, 1.5f / kPixelsPerEm);
}

TEST_F(GlyphOutlines, LineFormatDrawsOutlines) {
  ASSERT_TRUE(BuildShowFont(plat::WGL_FONT_LINES));
  std::vector<Polygon> lines = Glyph('W');
  ASSERT_FALSE(lines.empty());
  for (const Polygon& p : lines) EXPECT_EQ(p.size(), 2u);
  Box b = Bounds(lines);
  EXPECT_NEAR(b.minZ, -0.2f, 1e-3);
  EXPECT_GT(metrics_['W'].gmfCellIncX, 0.0f);
}

TEST_F(GlyphOutlines, DeviationBoundsTheFlattening) {
  owned_.reset(ShowFont());
  ASSERT_NE(owned_, nullptr);
  dc_.font = owned_.get();
  ASSERT_TRUE(plat::UseFontOutlines(&dc_, 'O', 1, base_, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_));
  ASSERT_TRUE(plat::UseFontOutlines(&dc_, 'O', 1, base_ + 1, 0.05f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_ + 1));
  std::size_t fine = Glyph(0).size(), coarse = Glyph(1).size();
  EXPECT_GT(coarse, 0u);
  EXPECT_LT(coarse, fine);
  EXPECT_NEAR(metrics_[1].gmfBlackBoxX, metrics_[0].gmfBlackBoxX, 0.02);
}

// Whatever goes wrong, the lists asked for draw nothing and take no room.
TEST_F(GlyphOutlines, FailsCleanlyWithoutAUsableFont) {
  plat::BitmapObject bitmap;
  plat::GdiHandle font = ShowFont();
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* what;
    plat::GdiHandle selected;
    std::uint32_t base;
    int format;
  };
  for (Case c : {Case{"no font selected", nullptr, base_, plat::WGL_FONT_POLYGONS},
                 Case{"a bitmap where the font goes", &bitmap, base_, plat::WGL_FONT_POLYGONS},
                 Case{"an unknown format", font, base_, 2}}) {
    // Lists from an earlier build must not survive a failed one.
    dc_.font = font;
    ASSERT_TRUE(plat::UseFontOutlines(&dc_, 'A', 3, base_, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_));
    dc_.font = c.selected;
    EXPECT_FALSE(plat::UseFontOutlines(&dc_, 'A', 3, c.base, 0.0f, 0.2f, c.format, metrics_)) << c.what;
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_TRUE(IsZero(metrics_[i])) << c.what << " " << i;
      glLoadIdentity();
      EXPECT_TRUE(Glyph(i).empty()) << c.what << " " << i;
      glCallList(base_ + i);
      EXPECT_EQ(ModelViewX(), 0.0f) << c.what << " " << i;
    }
  }
  dc_.font = font;
  EXPECT_FALSE(plat::UseFontOutlines(&dc_, 'A', 3, 0, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_)) << "list 0";
  EXPECT_FALSE(plat::UseFontOutlines(nullptr, 'A', 3, base_, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_));
  dc_.font = nullptr;
  delete font;
}

// The face file goes away between choosing the font and building it.
TEST_F(GlyphOutlines, FailsCleanlyWhenTheFaceFileIsGone) {
  if (!std::filesystem::exists(kComicNeueBold)) GTEST_SKIP() << "fonts-comic-neue is not installed";
  testing_support::TempWorkingDir dir;
  std::string fonts = dir.Path() + "/fonts";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(kComicNeueBold, fonts + "/only.otf");
  plat::GdiHandle font = nullptr;
  {
    FontconfigScope onlyOne(dir.Path(), fonts);
    font = ShowFont();
  }
  ASSERT_NE(font, nullptr);
  dc_.font = font;
  std::filesystem::remove(fonts + "/only.otf");
  EXPECT_FALSE(plat::UseFontOutlines(&dc_, 0, 255, base_, 0.0f, 0.2f, plat::WGL_FONT_POLYGONS, metrics_));
  EXPECT_TRUE(IsZero(metrics_['W']));
  EXPECT_TRUE(Glyph('W').empty());
  dc_.font = nullptr;
  delete font;
}

}  // namespace
