// scene_geometry_test.cpp - where the show puts things, checked by pixels: the
// six model copies (place and turning axis), the tunnel's turn from frame to
// frame, and the placement of the slides, the banner, the end picture and the
// FPS line. Each expected place is worked out here from the scene's own
// numbers with the matrices the GL documents, then looked for in a frame
// rendered by the show in a real offscreen Mesa context of 640 x 480.
//
// Fixture pictures are made directly as GL textures of a few texels, sampled
// nearest, so every colour is exact; nothing here depends on how the picture
// loader resamples.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "display/display_window.h"
#include "model/lwo_model.h"
#include "platform/common/offscreen_gl.h"
#include "platform/scripted/script.h"
#include "tests/show/show_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lwo_writer/lwo_writer.h"

namespace {

using namespace show_testing;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kRed{230, 0, 0};
const Rgb kGreen{0, 210, 0};
const Rgb kBlue{0, 0, 240};
const Rgb kYellow{220, 220, 0};

struct Frame {
  std::vector<unsigned char> rgba;  // rows from the top
  bool OnScreen(double x, double y, int margin = 2) const {
    return x >= margin && y >= margin && x < kWidth - margin && y < kHeight - margin;
  }
  Rgb At(double x, double y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

class SceneGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Create(kWidth, kHeight)) << gl_.Error();
    plat::script::Reset();
    savedModel_ = g_model;
    g_model = nullptr;
    ResetShowState();
    g_screenWidth = kWidth;
    g_screenHeight = kHeight;
    g_colorBits = 32;
    g_fpsToggleCount = 0;
    ASSERT_NO_FATAL_FAILURE(SetRendererState(kWidth, kHeight));
    // Every picture black until a case gives one its colours: under additive
    // blending a black picture adds nothing.
    black_ = MakeTexture(1, 1, {kBlack});
    for (GLuint* picture : Pictures()) *picture = black_;
  }

  void TearDown() override {
    g_model = savedModel_;
    model_.reset();
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    g_quadric = nullptr;
    gl_.Destroy();
  }

  static std::vector<GLuint*> Pictures() {
    return {&g_tunnelTexture, &g_endTexture, &g_bannerTexture, &g_slideTexture1, &g_slideTexture2, &g_slideTexture3};
  }

  Frame Render() {
    EXPECT_EQ(RenderFrame(), 1);
    glFinish();
    return Frame{gl_.ReadPixels()};
  }

  plat::OffscreenGL gl_;
  GLuint black_ = 0;
  std::unique_ptr<LwoModel> model_;
  LwoModel* savedModel_ = nullptr;
};

// ------------------------------------------------------- the six copies ---

// The fixture model: a white cube at its origin and three cubes out along
// +x (red), +y (green) and +z (blue), so that both where a copy stands and
// how it is turned show in the pixels. Each cube takes its colour from one
// texel of a four-texel texture.
struct Marker {
  Vec3 centre;
  Rgb colour;
  double halfSize;
};
const Marker kMarkers[] = {
    {{0, 0, 0}, kWhite, 0.16},
    {{0.75, 0, 0}, kRed, 0.12},
    {{0, 0.75, 0}, kGreen, 0.12},
    {{0, 0, 0.75}, kBlue, 0.12},
};

std::unique_ptr<LwoModel> MarkerModel() {
  testing_support::TempWorkingDir dir;
  std::vector<lwo_writer::Vec3> points;
  std::vector<lwo_writer::Polygon> sides;
  std::vector<lwo_writer::MapEntry> uv;
  const std::uint32_t cubeSides[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  for (std::uint32_t m = 0; m < std::size(kMarkers); ++m) {
    const Marker& marker = kMarkers[m];
    const auto first = static_cast<std::uint32_t>(points.size());
    for (std::uint32_t corner = 0; corner < 8; ++corner) {
      const double h = marker.halfSize;
      const double dx = (corner & 1) ^ ((corner >> 1) & 1) ? h : -h;  // 0 1 2 3 go round a side
      const double dy = (corner & 2) ? h : -h;
      const double dz = (corner & 4) ? h : -h;
      points.push_back({static_cast<float>(marker.centre.x + dx), static_cast<float>(marker.centre.y + dy),
                        static_cast<float>(marker.centre.z + dz)});
      // The middle of texel m of four, in both directions.
      uv.push_back({first + corner, 0, {(static_cast<float>(m) + 0.5f) / 4.0f, 0.5f}});
    }
    for (const auto& side : cubeSides) {
      sides.push_back({{first + side[0], first + side[1], first + side[2], first + side[3]}});
    }
  }
  lwo_writer::LwoWriter writer;
  writer.Points(points).Polygons("FACE", sides).VertexMap("TXUV", 2, "uv", uv);
  EXPECT_TRUE(lwo_writer::WriteFile("markers.lwo", writer.Build()));
  auto model = std::make_unique<LwoModel>("markers.lwo");
  EXPECT_EQ(model->faces.size(), 6 * std::size(kMarkers));
  model->textureName = MakeTexture(4, 1, {kWhite, kRed, kGreen, kBlue});
  return model;
}

// Each copy, seen from the side at close range: the camera stands 8 units
// out along +x at the copy's z and looks at the tunnel's axis there, so the
// copy fills part of the frame and every other copy (10 units or more along
// the tunnel) is out of view. The centre of every cube must be where the
// copy's translation, then its turn by the spin about its own axis, put it.
TEST_F(SceneGeometryTest, EachModelCopyStandsAtItsPlaceTurnedAboutItsAxis) {
  struct Copy {
    Vec3 translation;
    Vec3 axis;
  };
  const Copy copies[] = {
      {{1, 1, -10}, {1, 1, 1}},  {{-1, -1, -30}, {-1, 1, 1}}, {{-1, -1, 10}, {-1, 1, 1}},
      {{-1, -1, 40}, {-1, 1, 1}}, {{1, 1, -40}, {-1, 1, 1}},  {{-1, -1, 0}, {-1, 1, 1}},
  };
  model_ = MarkerModel();
  ASSERT_FALSE(HasFailure());
  g_model = model_.get();
  g_tunnelTexture = MakeTexture(1, 1, {{0, 0, 60}});
  const WindowMap window{kWidth, kHeight};

  for (std::size_t n = 0; n < std::size(copies); ++n) {
    const Copy& copy = copies[n];
    for (float spin : {70.0f, 190.0f}) {
      SCOPED_TRACE("copy " + std::to_string(n + 1) + ", spin " + std::to_string(static_cast<int>(spin)));
      g_showSeconds = 1.0f;
      g_eyeX = 8.0f;
      g_eyeY = 0.0f;
      g_eyeZ = static_cast<float>(copy.translation.z);
      g_lookAtZ = g_eyeZ;
      g_spinAngle = spin;
      const Matrix modelView = ShowCamera() *
                               Translation(copy.translation.x, copy.translation.y, copy.translation.z) *
                               Rotation(spin, copy.axis);
      const Frame frame = Render();
      SaveFrameIfAsked(frame.rgba, kWidth, kHeight,
                       "copy" + std::to_string(n + 1) + "_spin" + std::to_string(static_cast<int>(spin)));

      std::vector<WindowPoint> centres;
      for (const Marker& marker : kMarkers) centres.push_back(window(modelView, marker.centre));
      // The case must tell the cubes apart: none drawn over another's middle.
      for (std::size_t a = 0; a < centres.size(); ++a) {
        for (std::size_t b = a + 1; b < centres.size(); ++b) {
          ASSERT_GT(std::hypot(centres[a].x - centres[b].x, centres[a].y - centres[b].y), 22.0)
              << "fixture: cubes " << a << " and " << b << " overlap at this spin";
        }
      }
      for (std::size_t m = 0; m < std::size(kMarkers); ++m) {
        const WindowPoint c = centres[m];
        ASSERT_TRUE(c.inFront && frame.OnScreen(c.x, c.y, 4)) << "cube " << m;
        for (int dy = -2; dy <= 2; dy += 2) {
          for (int dx = -2; dx <= 2; dx += 2) {
            const Rgb seen = frame.At(c.x + dx, c.y + dy);
            EXPECT_TRUE(Near(seen, kMarkers[m].colour)) << "cube " << m << " expected at " << static_cast<int>(c.x)
                                                        << "," << static_cast<int>(c.y) << ": " << Str(seen);
          }
        }
      }
    }
  }
}

// ------------------------------------------------------ the tunnel's turn ---

// The angles (degrees, counter-clockwise from the right, on a circle around
// the middle of the frame) where the bright part of the wall begins and ends.
struct Arc {
  double from = -1, to = -1;
};

Arc BrightArc(const Frame& frame, double radius) {
  constexpr double kStep = 0.25;
  auto bright = [&](double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return frame.At(kWidth / 2.0 + radius * std::cos(a), kHeight / 2.0 - radius * std::sin(a))[0] > 128;
  };
  Arc arc;
  for (double d = 0; d < 360; d += kStep) {
    const bool before = bright(d - kStep), now = bright(d);
    if (!before && now) arc.from = d;
    if (before && !now) arc.to = d;
  }
  return arc;
}

double AngleBetween(double a, double b) {  // b - a, into -180..180
  double d = std::fmod(b - a, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// Seen from the tunnel's axis, each direction on the screen shows the wall in
// that direction, so the wall's pattern turns on the screen exactly as the
// tunnel turns. A texture bright in its first quarter marks an angle. Where
// that quarter lies on an unturned cylinder is the quadric's own business, so
// the same cylinder is first drawn here unturned, from the same eye; the
// show's tunnel must lie 90 degrees further on, plus its spin, which grows
// by 2 degrees in every frame: frames 1 and 11 of the running show are
// compared, with the camera moving along the axis between them.
TEST_F(SceneGeometryTest, TunnelTurnsWithTheSpinFromFrameToFrame) {
  g_tunnelTexture = MakeTexture(4, 1, {kWhite, {0, 0, 70}, {0, 0, 70}, {0, 0, 70}});
  constexpr double kRadius = 170;

  glClear(GL_COLOR_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(0, 0, 0, 0, 0, -70, 0, 1, 0);
  glTranslatef(0.0f, 0.0f, -70.0f);
  glBindTexture(GL_TEXTURE_2D, g_tunnelTexture);
  glColor4f(1, 1, 1, 1);
  gluCylinder(g_quadric, 10.0, 10.0, 200.0, 32, 32);
  glFinish();
  const Arc unturned = BrightArc(Frame{gl_.ReadPixels()}, kRadius);
  ASSERT_GE(unturned.from, 0) << "no bright part of the wall found";
  ASSERT_NEAR(AngleBetween(unturned.from, unturned.to), 90, 1.0);
  glLoadIdentity();

  g_showSeconds = 1.0f;
  std::vector<Arc> arcs;
  for (int frame = 1; frame <= 11; ++frame) {
    const Frame f = Render();
    if (frame == 1 || frame == 11) arcs.push_back(BrightArc(f, kRadius));
  }
  ASSERT_EQ(arcs.size(), 2u);
  const double spins[] = {0, 20};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("spin " + std::to_string(spins[i]));
    ASSERT_GE(arcs[i].from, 0) << "no bright part of the wall found";
    ASSERT_GE(arcs[i].to, 0);
    EXPECT_NEAR(AngleBetween(unturned.from + 90 + spins[i], arcs[i].from), 0, 1.0) << arcs[i].from;
    EXPECT_NEAR(AngleBetween(unturned.to + 90 + spins[i], arcs[i].to), 0, 1.0) << arcs[i].to;
  }
  EXPECT_NEAR(AngleBetween(arcs[0].from, arcs[1].from), 20, 1.0);
}

// ----------------------------------------------------------- placements ---

// The picture quad has corners (-1, -1, 1) and (1, 1, 1) under the matrix its
// caller leaves; a fixture picture of four colours marks its middle.
const Rgb kTopLeft = kRed, kTopRight = kGreen, kBottomLeft = kBlue, kBottomRight = kWhite;

GLuint QuadrantTexture() { return MakeTexture(2, 2, {kBottomLeft, kBottomRight, kTopLeft, kTopRight}); }

struct ScreenBox {
  double left, top, right, bottom;
};

// What the pixels of a picture at this place must show: its four colours
// four pixels either side of its middle, its colour just inside each edge and
// black just outside, wherever these points fall in the frame. Returns the
// number of points looked at.
int CheckPicture(const Frame& frame, const ScreenBox& box, WindowPoint middle) {
  auto expected = [&](double x, double y) {
    if (x < box.left || x > box.right || y < box.top || y > box.bottom) return kBlack;
    if (y < middle.y) return x < middle.x ? kTopLeft : kTopRight;
    return x < middle.x ? kBottomLeft : kBottomRight;
  };
  std::vector<std::pair<double, double>> points;
  for (int dy : {-4, 4}) {
    for (int dx : {-4, 4}) points.emplace_back(middle.x + dx, middle.y + dy);
  }
  // Across each edge, halfway between the middle and the frame's border (or
  // the picture's far edge, when that comes first).
  const double alongY[] = {(std::max(box.top, 0.0) + middle.y) / 2, (std::min(box.bottom, double(kHeight)) + middle.y) / 2};
  const double alongX[] = {(std::max(box.left, 0.0) + middle.x) / 2, (std::min(box.right, double(kWidth)) + middle.x) / 2};
  for (double y : alongY) {
    for (int d : {-4, 4}) {
      points.emplace_back(box.left + d, y);
      points.emplace_back(box.right + d, y);
    }
  }
  for (double x : alongX) {
    for (int d : {-4, 4}) {
      points.emplace_back(x, box.top + d);
      points.emplace_back(x, box.bottom + d);
    }
  }
  int looked = 0;
  for (const auto& [x, y] : points) {
    if (!frame.OnScreen(x, y)) continue;
    ++looked;
    const Rgb seen = frame.At(x, y);
    const Rgb want = expected(x, y);
    EXPECT_TRUE(Near(seen, want)) << "at " << static_cast<int>(x) << "," << static_cast<int>(y) << ": " << Str(seen)
                                  << ", expected " << Str(want);
  }
  return looked;
}

// The window box of what is yellow in the frame.
ScreenBox YellowBox(const Frame& frame) {
  ScreenBox box{1e9, 1e9, -1e9, -1e9};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = frame.At(x, y);
      if (c[0] > 128 && c[1] > 128 && c[2] < 64) {
        box = {std::min(box.left, double(x)), std::min(box.top, double(y)), std::max(box.right, double(x + 1)),
               std::max(box.bottom, double(y + 1))};
      }
    }
  }
  return box;
}

// Where the glyphs of `text` lie, drawn centred at (x, y, z) as the FPS line
// is: the black boxes the font reports, laid out by the advances, on the
// glyphs' front face (z) and their back face 0.2 em deeper, clipped to the
// frame.
ScreenBox InkBox(const std::string& text, double x, double y, double z) {
  double width = 0;
  for (unsigned char c : text) width += g_glyphMetrics[c].gmfCellIncX;
  const WindowMap window{kWidth, kHeight};
  ScreenBox box{1e9, 1e9, -1e9, -1e9};
  double pen = x - width / 2;
  for (unsigned char c : text) {
    const plat::GlyphMetricsFloat& g = g_glyphMetrics[c];
    if (g.gmfBlackBoxX > 0 && g.gmfBlackBoxY > 0 && c != ' ') {
      const double x0 = pen + g.gmfptGlyphOrigin.x, x1 = x0 + g.gmfBlackBoxX;
      const double y1 = y + g.gmfptGlyphOrigin.y, y0 = y1 - g.gmfBlackBoxY;
      for (double depth : {z, z - 0.2}) {
        for (const Vec3& corner : {Vec3{x0, y0, depth}, Vec3{x1, y1, depth}}) {
          const WindowPoint p = window(Matrix::Identity(), corner);
          box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                 std::max(box.bottom, p.y)};
        }
      }
    }
    pen += g.gmfCellIncX;
  }
  return {std::max(box.left, 0.0), std::max(box.top, 0.0), std::min(box.right, double(kWidth)),
          std::min(box.bottom, double(kHeight))};
}

// Each overlay at a clock value where it is drawn, with the state that puts
// it there, alone in the frame (every other picture black or at an alpha
// that hides it). Its place is the matrix the scene's numbers give it.
TEST_F(SceneGeometryTest, SlidesBannerEndPictureAndFpsLineStandWhereTheirNumbersPutThem) {
  struct Placement {
    const char* what;
    float clock;
    std::function<void()> setUp;  // the state; the picture it draws is given the four colours
    GLuint* picture;              // null for the FPS line
    Matrix modelView;             // of the picture quad
  };
  auto hideSlides = [] { g_slideAlpha1 = g_slideAlpha2 = g_slideAlpha3 = -10.0f; };
  const Matrix screenQuad = Scaling(5.4, 4.2, 0);
  const Placement placements[] = {
      {"slide 1", 2.0f, [&] { hideSlides(); g_slideAlpha1 = 1.0f; g_slideX1 = -2.0f; }, &g_slideTexture1,
       Translation(-2, 0.5, -8) * screenQuad},
      {"slide 2 entering", 7.0f, [&] { hideSlides(); g_slideAlpha2 = 1.0f; g_slideX2 = 1.0f; }, &g_slideTexture2,
       Translation(1, 0, -5) * screenQuad},
      {"slide 2 leaving", 7.0f, [&] { hideSlides(); g_slideAlpha2 = 1.0f; g_slideX2 = -4.0f; }, &g_slideTexture2,
       Translation(-4, 0, -5) * screenQuad},
      {"slide 3", 8.0f, [&] { hideSlides(); g_slideAlpha3 = 1.0f; g_slideX3 = 2.0f; }, &g_slideTexture3,
       Translation(2, 0.5, -8) * screenQuad},
      {"banner", 5.0f, hideSlides, &g_bannerTexture,
       Translation(0, 0, -10) * Translation(-0.2, 0, -10) * Scaling(10, 15, 0)},
      {"end picture", 14.0f, hideSlides, &g_endTexture, Translation(0, 0, -10) * screenQuad},
      {"FPS line", 0.0f, [] { g_fpsToggleCount = 1; }, nullptr, Matrix::Identity()},
  };

  plat::DeviceContext savedDc = g_deviceContext;
  g_deviceContext = plat::CreateCompatibleDC(nullptr);
  ASSERT_NE(g_deviceContext, nullptr);
  BuildOutlineFont();
  ASSERT_GT(g_glyphMetrics[static_cast<unsigned char>('F')].gmfCellIncX, 0.0f) << "no outline font here";

  const WindowMap window{kWidth, kHeight};
  const GLuint quadrants = QuadrantTexture();
  const GLuint white = MakeTexture(1, 1, {kWhite});
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.what);
    ResetShowState();
    g_fpsToggleCount = 0;
    for (GLuint* picture : Pictures()) *picture = p.picture != nullptr ? black_ : white;
    if (p.picture != nullptr) *p.picture = quadrants;
    // What the frame before left bound: the FPS line's glyphs take its colour.
    glBindTexture(GL_TEXTURE_2D, p.picture != nullptr ? black_ : white);
    p.setUp();
    g_showSeconds = p.clock;
    const Frame frame = Render();
    SaveFrameIfAsked(frame.rgba, kWidth, kHeight, std::string("placement_") + p.what);

    if (p.picture == nullptr) {
      // The glyphs take the texture left bound, here white: they stay yellow.
      const ScreenBox want = InkBox(g_fpsText, -6, 7, -20);
      const ScreenBox seen = YellowBox(frame);
      ASSERT_LT(want.left, want.right) << "the line is off the frame";
      EXPECT_NEAR(seen.left, want.left, 3);
      EXPECT_NEAR(seen.right, want.right, 3);
      EXPECT_NEAR(seen.top, want.top, 3);
      EXPECT_NEAR(seen.bottom, want.bottom, 3);
      continue;
    }
    const WindowPoint low = window(p.modelView, {-1, -1, 1});
    const WindowPoint high = window(p.modelView, {1, 1, 1});
    const ScreenBox box{low.x, high.y, high.x, low.y};
    EXPECT_GE(CheckPicture(frame, box, window(p.modelView, {0, 0, 1})), 4) << "too little of it in the frame";
  }
  plat::DeleteDC(g_deviceContext);
  g_deviceContext = savedDc;
}

}  // namespace
