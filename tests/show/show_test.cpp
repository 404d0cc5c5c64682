// show_test.cpp - the show's frames as a viewer sees them, in a real offscreen
// Mesa context: which picture is visible at which clock value, the per-frame
// steps of the slides, the camera and the spin, the end picture's inherited
// state, and the FPS line.
//
// The fixture runs the program's own projection and renderer initialisation
// (texturing, stencil, additive blending, the tunnel's quadric), then gives the
// six pictures solid or checkered textures of our own, so each picture can be
// told apart in the pixels read back.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/scripted/script.h"
#include "show/frame.h"
#include "show/tunnel_scene.h"
#include "tests/show/show_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lwo_writer/lwo_writer.h"

namespace {

using show_testing::Near;
using show_testing::ResetShowState;
using show_testing::Rgb;
using show_testing::Str;

constexpr int kFramesPerSecond = 30;
constexpr int kLastSecond = 17;  // the main loop stops after 15; run on to see what stays

// A step as the show makes it: the float widened, the double constant added,
// the sum rounded back to float.
float Stepped(float value, double amount) { return static_cast<float>(static_cast<double>(value) + amount); }

GLuint MakeTexture(Rgb a, Rgb b) {
  // 8 x 8 checker of two colours (the same colour twice for a solid picture).
  std::vector<Rgb> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texels.push_back(((x / 2 + y / 2) % 2 == 0) ? a : b);
  }
  return show_testing::MakeTexture(8, 8, texels);
}

// The pictures of the show, by the colours they are given.
enum Picture { kTunnel, kEnd, kBanner, kSlide1, kSlide2, kSlide3, kModel, kPictureCount };

const char* const kPictureNames[kPictureCount] = {"tunnel", "end", "banner", "slide 1", "slide 2", "slide 3",
                                                  "model"};

struct Frame {
  std::vector<unsigned char> rgba;  // rows from the top
  int width = 0;
  int height = 0;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  int Brightest() const {
    int best = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) best = std::max(best, static_cast<int>(rgba[i + c]));
    }
    return best;
  }
};

class ShowTest : public testing_support::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    plat::script::Reset();
    savedModel_ = g_model;
    g_model = nullptr;
    ResetShowState();

    g_screenWidth = 640;
    g_screenHeight = 480;
    g_colorBits = 32;
    g_fpsToggleCount = 0;

    // What the window opener and the renderer initialisation leave.
    ASSERT_NO_FATAL_FAILURE(show_testing::SetRendererState(kWidth, kHeight));
    SetPictures(StandardColours());
  }

  void TearDown() override {
    if (fontDc_ != nullptr) {
      plat::DeleteDC(fontDc_);
      g_deviceContext = savedDc_;
    }
    g_model = savedModel_;
    model_.reset();
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    g_quadric = nullptr;
    GLTest::TearDown();
  }

  struct Colours {
    std::array<Rgb, kPictureCount> a;
    std::array<Rgb, kPictureCount> b;
  };

  static Colours StandardColours() {
    Colours c;
    c.a = {Rgb{0, 40, 110}, Rgb{220, 220, 220}, Rgb{200, 0, 0},  Rgb{0, 200, 0},
           Rgb{200, 160, 0}, Rgb{160, 0, 160},  Rgb{0, 180, 60}};
    c.b = c.a;
    c.b[kTunnel] = Rgb{0, 10, 60};  // tiles, so the spin shows
    return c;
  }

  // Every picture black except `only`.
  static Colours OnlyOneVisible(Picture only) {
    Colours standard = StandardColours();
    Colours c;
    c.a.fill(Rgb{0, 0, 0});
    c.b.fill(Rgb{0, 0, 0});
    c.a[only] = standard.a[only];
    c.b[only] = standard.b[only];
    return c;
  }

  void SetPictures(const Colours& c) {
    GLuint* targets[] = {&g_tunnelTexture, &g_endTexture,    &g_bannerTexture,
                         &g_slideTexture1, &g_slideTexture2, &g_slideTexture3};
    for (int i = 0; i < 6; ++i) *targets[i] = MakeTexture(c.a[i], c.b[i]);
    modelTexture_ = MakeTexture(c.a[kModel], c.b[kModel]);
    if (model_) model_->textureName = modelTexture_;
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // A cube one unit across, centred on the origin, with a UV square per side;
  // written as an object file and read back the way the show reads its own.
  void UseCubeModel() {
    testing_support::TempWorkingDir dir;
    const std::vector<lwo_writer::Vec3> corners = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                                   {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                                   {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    const std::vector<lwo_writer::Polygon> sides = {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}, {{0, 1, 5, 4}},
                                                    {{3, 2, 6, 7}}, {{0, 3, 7, 4}}, {{1, 2, 6, 5}}};
    std::vector<lwo_writer::MapEntry> uv;
    for (std::uint32_t p = 0; p < 8; ++p) uv.push_back({p, 0, {(p & 1) ? 1.0f : 0.0f, (p & 2) ? 1.0f : 0.0f}});
    lwo_writer::LwoWriter writer;
    writer.Points(corners).Polygons("FACE", sides).VertexMap("TXUV", 2, "uv", uv);
    ASSERT_TRUE(lwo_writer::WriteFile("cube.lwo", writer.Build()));
    model_ = std::make_unique<LwoModel>("cube.lwo");
    ASSERT_EQ(model_->faces.size(), 6u);
    model_->textureName = modelTexture_;
    g_model = model_.get();
  }

  // One row of the frame (y from the top), as a frame one row high.
  Frame ReadRow(int y) const {
    Frame f;
    f.width = gl_.Width();
    f.height = 1;
    f.rgba.resize(static_cast<std::size_t>(f.width) * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, gl_.Height() - 1 - y, f.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
  }

  Frame Read() const {
    Frame f;
    f.width = gl_.Width();
    f.height = gl_.Height();
    glFinish();
    f.rgba = gl_.ReadPixels();
    return f;
  }

  // Runs the show from t = 0 to `lastSecond`, `fps` frames per clock value, as
  // the main loop would (the clock moves only between frames).
  void RunShow(int lastSecond, int fps, const std::function<void(int t, int frame)>& afterFrame) {
    for (int t = 0; t <= lastSecond; ++t) {
      g_showSeconds = static_cast<float>(t);
      for (int frame = 0; frame < fps; ++frame) {
        ASSERT_EQ(RenderFrame(), 1);
        glFlush();
        afterFrame(t, frame);
        if (HasFatalFailure()) return;
      }
    }
  }

  // The outline font, built as the renderer's set-up builds it, on a device
  // context of our own; the fixture gives the display window's back.
  void UseOutlineFont() {
    savedDc_ = g_deviceContext;
    fontDc_ = plat::CreateCompatibleDC(nullptr);
    ASSERT_NE(fontDc_, nullptr);
    g_deviceContext = fontDc_;
    BuildOutlineFont();
    ASSERT_GT(g_glyphMetrics[static_cast<unsigned char>('F')].gmfCellIncX, 0.0f) << "no outline font here";
  }

  // Pixels near the top left (where the FPS line stands) of the colour `is`,
  // and lit pixels anywhere below that.
  template <typename Is>
  static std::pair<int, int> TopLeftAndBelow(const Frame& f, Is is) {
    int top = 0, below = 0;
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const Rgb c = f.At(x, y);
        if (y < f.height / 4 && x < f.width * 3 / 4 && is(c)) ++top;
        if (y >= f.height / 4 && (c[0] | c[1] | c[2]) != 0) ++below;
      }
    }
    return {top, below};
  }
  static bool Yellow(const Rgb& c) { return c[0] > 150 && c[1] > 150 && c[2] < 60; }

  static void MaybeSave(const Frame& f, const std::string& name) {
    show_testing::SaveFrameIfAsked(f.rgba, f.width, f.height, name);
  }

  GLuint modelTexture_ = 0;
  plat::DeviceContext fontDc_ = nullptr, savedDc_ = nullptr;
  std::unique_ptr<LwoModel> model_;
  LwoModel* savedModel_ = nullptr;
};

// ------------------------------------------------------------- timeline ---

// Each picture alone (all others black): the clock values in which it shows in
// at least one frame, at a steady 30 frames per clock second. The slide windows
// and the alpha ramps decide: slide 1 fades in during 1 and 2 and out early in
// 5; slide 2 reaches alpha 0.5 in 6 and is dropped after 9; slide 3 fades in
// during 7 and 8 and out early in 11; the end picture shows only while the
// tunnel scene before it left the colour at full weight.
TEST_F(ShowTest, EachPictureShowsOnlyInItsClockValues) {
  struct Case {
    Picture picture;
    std::set<int> seconds;
    bool withModel;
  };
  const Case cases[] = {
      // At 14 the end picture's clear erases the tunnel scene.
      {kTunnel, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, false},
      {kBanner, {5}, false},
      {kSlide1, {1, 2, 3, 4, 5}, false},
      {kSlide2, {6, 7, 8, 9}, false},
      {kSlide3, {7, 8, 9, 10, 11}, false},
      {kEnd, {14}, false},
      {kEnd, {14}, true},
      {kModel, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kPictureNames[c.picture]) + (c.withModel ? " with the model" : " without the model"));
    ResetShowState();
    SetPictures(OnlyOneVisible(c.picture));
    if (c.withModel && !model_) UseCubeModel();
    if (!c.withModel) g_model = nullptr;
    ASSERT_FALSE(HasFatalFailure());
    std::set<int> seen;
    RunShow(kLastSecond, kFramesPerSecond, [&](int t, int) {
      if (Read().Brightest() > 4) seen.insert(t);
    });
    EXPECT_EQ(seen, c.seconds);
  }
}

// The frames of 0 show nothing, yet slide 1 is drawn in each (with its alpha
// at -1, so it adds nothing). That it is drawn shows in the FPS line: its
// glyphs take the texture left bound, so from the second frame of 0 on they
// are tinted by slide 1's picture from the frame before. (That the frames of
// 0 move no slide shows in SlidesFadeAndSlideByTheirStepsFrameByFrame, which
// starts at 0.)
TEST_F(ShowTest, OpensOnBlackBeforeTheFirstTick) {
  RunShow(0, kFramesPerSecond, [&](int, int frame) {
    EXPECT_EQ(Read().Brightest(), 0) << "frame " << frame;
  });

  ASSERT_NO_FATAL_FAILURE(UseOutlineFont());
  SetPictures(OnlyOneVisible(kSlide1));  // green; it leaves nothing bound
  ResetShowState();
  g_fpsToggleCount = 1;
  auto green = [](const Rgb& c) { return c[0] < 20 && c[1] > 150 && c[2] < 20; };
  RunShow(0, 3, [&](int, int frame) {
    const Frame f = Read();
    const auto [yellow, belowYellow] = TopLeftAndBelow(f, Yellow);
    const auto [tinted, belowTinted] = TopLeftAndBelow(f, green);
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(belowYellow, 0);  // the line alone
    if (frame == 0) {
      EXPECT_GT(yellow, 50);  // nothing bound yet: the glyphs' own colour
      EXPECT_EQ(tinted, 0);
    } else {
      EXPECT_GT(tinted, 50);  // slide 1's picture, bound in the frame before
      EXPECT_EQ(yellow, 0);
    }
  });
}

// Looking along the tunnel's axis, its open end shows black in the middle,
// ringed by the wall: a circle of the tunnel's radius, 10, at the end's
// distance, which through the window's perspective (a vertical field of 45
// degrees) measures 10 / distance * (height / 2) / tan(22.5 degrees) pixels.
// In the first frame of 1 the camera stands at the origin looking at the far
// end, 70 ahead; from 40 along, looking the other way, the other end of a
// tunnel 200 long lies 90 ahead.
TEST_F(ShowTest, TheTunnelsOpenEndsShowItsRadiusAndLength) {
  const struct {
    const char* what;
    float eyeZ, lookAtZ;
    double distance;
  } cases[] = {{"the first frame, from the origin", 0.0f, -70.0f, 70.0},
               {"from 40 along, looking back", 40.0f, 100.0f, 90.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetShowState();
    g_showSeconds = 1.0f;
    g_eyeZ = c.eyeZ;
    g_lookAtZ = c.lookAtZ;
    RenderFrame();
    const Frame f = Read();
    MaybeSave(f, std::string("tunnel_end_") + std::to_string(static_cast<int>(c.eyeZ)));
    const double expected = 10.0 / c.distance * (kHeight / 2.0) / std::tan(22.5 * 3.14159265358979323846 / 180.0);
    auto lit = [&](int x, int y) { return f.At(x, y)[2] > 20; };
    // From the middle of the window outwards, the distance to the first pixel
    // of the wall (measured to the pixel's centre), in four directions.
    const int cx = kWidth / 2, cy = kHeight / 2;
    const struct {
      int dx, dy;
    } directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : directions) {
      int step = 0;
      while (step < kHeight / 2 && !lit(cx + d.dx * step - (d.dx < 0), cy + d.dy * step - (d.dy < 0))) ++step;
      EXPECT_NEAR(step + 0.5, expected, 1.5) << "direction " << d.dx << "," << d.dy;
    }
    for (const auto& [x, y] : {std::pair{kWidth / 2, 5}, {kWidth / 2, kHeight - 6}, {5, kHeight / 2}}) {
      const Rgb wall = f.At(x, y);
      EXPECT_GT(wall[2], 40) << x << "," << y << " " << Str(wall);
      EXPECT_EQ(wall[0], 0) << x << "," << y << " " << Str(wall);
    }
  }
}

// The banner at 5, seen through the open end of the tunnel once slide 1 has
// faded: added at full weight onto black; the tunnel wall adds onto it.
TEST_F(ShowTest, BannerAtFiveIsAddedAtFullWeightUnderTheTunnel) {
  Frame last;
  RunShow(5, kFramesPerSecond, [&](int t, int frame) {
    if (t == 5 && frame == kFramesPerSecond - 1) last = Read();
  });
  ASSERT_FALSE(last.rgba.empty());
  EXPECT_TRUE(Near(last.At(kWidth / 2, kHeight / 2), Rgb{200, 0, 0})) << Str(last.At(kWidth / 2, kHeight / 2));
  const Rgb edge = last.At(kWidth / 2, 5);  // banner and tunnel wall summed
  EXPECT_GE(edge[0], 198) << Str(edge);
  EXPECT_GT(edge[2], 40) << Str(edge);
}

// Slide 2 is at half weight to the last frame of 9 and gone in the first frame
// of 10: no fade-out.
TEST_F(ShowTest, SlideTwoVanishesAtTenWithoutFading) {
  SetPictures(OnlyOneVisible(kSlide2));
  int lastOfNine = -1;
  int firstOfTen = -1;
  RunShow(10, kFramesPerSecond, [&](int t, int frame) {
    if (t == 9 && frame == kFramesPerSecond - 1) lastOfNine = Read().Brightest();
    if (t == 10 && frame == 0) firstOfTen = Read().Brightest();
  });
  // Alpha -1 plus 30 steps of 0.05: 0.5 of the slide's 200.
  EXPECT_NEAR(lastOfNine, 100, 2);
  EXPECT_EQ(firstOfTen, 0);
}

// The end picture inherits colour and blending. At 14 the tunnel scene ran just
// before it and the last model copy left blending off and the colour white: the
// picture covers the frame opaque. From 15 on it is drawn additively with slide
// 3's colour of the previous frame, whose alpha is far below 0: it does not show.
TEST_F(ShowTest, EndPictureOpaqueAtFourteenInvisibleFromFifteen) {
  for (bool withModel : {true, false}) {
    SCOPED_TRACE(withModel ? "with the model" : "without the model");
    ResetShowState();
    g_model = nullptr;
    if (withModel) UseCubeModel();
    ASSERT_FALSE(HasFatalFailure());
    RunShow(kLastSecond, kFramesPerSecond, [&](int t, int frame) {
      if (t < 14) return;
      const Frame f = Read();
      if (t == 14) {
        for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {20, 20}, {kWidth - 20, kHeight - 20}}) {
          EXPECT_TRUE(Near(f.At(x, y), Rgb{220, 220, 220})) << "frame " << frame << " at " << x << "," << y << " "
                                                            << Str(f.At(x, y));
        }
      } else {
        EXPECT_EQ(f.Brightest(), 0) << "t " << t << " frame " << frame;
      }
    });
  }
}

// --------------------------------------------------------- per-frame steps ---

// The slides as a viewer sees them, frame by frame: each picture is of one
// primary colour (slide 1 green, 2 red, 3 blue) and everything else black, so
// under additive blending each colour channel shows one slide alone. In each
// frame, for each slide: how bright it is (its colour times its alpha, which
// the GL clamps to 0..1) and where its left and right edges stand in the
// middle row (the quad of 5.4 either side of its x offset, at its depth,
// through the window's perspective). What each frame should show is worked
// out from the steps of the clock values that the frames before it fell in;
// a frame shows what the frame before it left. At 30 and at 40 frames a clock
// second, so the fades and slides follow the frame count, not the clock.
TEST_F(ShowTest, SlidesFadeAndSlideByTheirStepsFrameByFrame) {
  struct Steps {
    double alpha1, x1, alpha2, x2, alpha3, x3;
  };
  auto stepsAt = [](int t) -> Steps {
    Steps s{0, 0, 0, 0, 0, 0};
    if (t > 0 && t < 3) s.alpha1 += 0.05;
    if (t > 1 && t < 7) s.x1 += 0.06;
    if (t > 4) s.alpha1 -= 0.2;
    if (t > 5 && t < 10) {
      if (t < 7) s.alpha2 += 0.05;
      s.x2 -= 0.08;
    }
    if (t > 5 && t < 20) {
      if (t > 6 && t < 9) s.alpha3 += 0.05;
      if (t > 6 && t < 13) s.x3 -= 0.05;
      if (t > 10) s.alpha3 -= 0.3;
    }
    return s;
  };
  struct Slide {
    const char* name;
    int channel;
    double y, z;
    double Steps::*alphaStep;
    double Steps::*xStep;
    double alpha0, x0;
    int firstSecond, lastSecond;  // the clock values it is drawn in
  };
  const Slide slides[] = {
      {"slide 1", 1, 0.5, -8, &Steps::alpha1, &Steps::x1, -1.0, -2.0, 0, 99},
      {"slide 2", 0, 0.0, -5, &Steps::alpha2, &Steps::x2, -1.0, 4.0, 6, 9},
      {"slide 3", 2, 0.5, -8, &Steps::alpha3, &Steps::x3, -1.0, 2.0, 6, 19},
  };
  constexpr int kFull = 200;
  Colours colours = OnlyOneVisible(kTunnel);
  colours.a[kTunnel] = colours.b[kTunnel] = Rgb{0, 0, 0};
  colours.a[kSlide1] = colours.b[kSlide1] = Rgb{0, kFull, 0};
  colours.a[kSlide2] = colours.b[kSlide2] = Rgb{kFull, 0, 0};
  colours.a[kSlide3] = colours.b[kSlide3] = Rgb{0, 0, kFull};
  SetPictures(colours);
  const show_testing::WindowMap window{kWidth, kHeight};
  for (int fps : {kFramesPerSecond, 40}) {
    SCOPED_TRACE("frames per second: " + std::to_string(fps));
    ResetShowState();
    struct Seen {
      double alphaNext, xNext;
      int shown = 0, edges = 0;
    };
    std::vector<Seen> seen;
    for (const Slide& slide : slides) seen.push_back({slide.alpha0, slide.x0});
    RunShow(14, fps, [&](int t, int frame) {
      // Every slide spans the frame's height: its middle row shows it.
      const Frame f = ReadRow(kHeight / 2);
      for (std::size_t n = 0; n < std::size(slides); ++n) {
        const Slide& slide = slides[n];
        Seen& v = seen[n];
        const std::string where = std::string(slide.name) + ", t " + std::to_string(t) + " frame " +
                                  std::to_string(frame);
        const bool drawn = t >= slide.firstSecond && t <= slide.lastSecond;
        // This frame showed the values the frames before it left; what it
        // changed shows in the next. A slide not drawn changes nothing.
        const double alpha = v.alphaNext, x = v.xNext;
        if (drawn) {
          const Steps s = stepsAt(t);
          v.alphaNext += s.*slide.alphaStep;
          v.xNext += s.*slide.xStep;
        }
        const show_testing::Matrix quad = show_testing::Translation(x, slide.y, slide.z) *
                                          show_testing::Scaling(5.4, 4.2, 0);
        const double left = window(quad, {-1, 0, 1}).x, right = window(quad, {1, 0, 1}).x;
        const bool inFrame = right > 1 && left < kWidth - 1;
        if (right > -1 && left < kWidth + 1 && !inFrame) continue;  // a sliver at the border
        const double weight = drawn && inFrame ? std::clamp(alpha, 0.0, 1.0) : 0.0;
        const int brightness = static_cast<int>(std::lround(kFull * weight));
        int brightest = 0, firstLit = -1, lastLit = -1;
        for (int px = 0; px < kWidth; ++px) {
          const int c = f.At(px, 0)[slide.channel];
          brightest = std::max(brightest, c);
          if (c * 2 > brightness) {
            if (firstLit < 0) firstLit = px;
            lastLit = px;
          }
        }
        EXPECT_NEAR(brightest, brightness, 2) << where << ": alpha " << alpha << ", x offset " << x;
        if (brightness > 0) ++v.shown;
        if (brightness < 40) continue;
        // Its edges, where they fall inside the frame.
        if (left > 2 && left < kWidth - 2) {
          EXPECT_NEAR(firstLit + 0.5, left, 1.5) << where << ": x offset " << x;
          ++v.edges;
        }
        if (right > 2 && right < kWidth - 2) {
          EXPECT_NEAR(lastLit + 0.5, right, 1.5) << where << ": x offset " << x;
          ++v.edges;
        }
        if (left < -2 && right > kWidth + 2) {
          EXPECT_EQ(firstLit, 0) << where;
          EXPECT_EQ(lastLit, kWidth - 1) << where;
        }
      }
    });
    // The case shows something to judge: each slide in view, and its edges.
    for (std::size_t n = 0; n < std::size(slides); ++n) {
      EXPECT_GT(seen[n].shown, fps / 2) << slides[n].name;
      EXPECT_GT(seen[n].edges, 10) << slides[n].name;
    }
  }
}

// Adding 0.05 in double and rounding gives a different float from adding 0.05f
// after 20 steps from -1: the show must use the former.
TEST_F(ShowTest, FadeStepIsAddedInDoublePrecision) {
  float inDouble = -1.0f;
  float inFloat = -1.0f;
  g_showSeconds = 1.0f;
  for (int frame = 0; frame < 20; ++frame) {
    RenderFrame();
    inDouble = Stepped(inDouble, 0.05);
    inFloat += 0.05f;
  }
  ASSERT_NE(inDouble, inFloat);  // the case tells the two apart
  EXPECT_EQ(g_slideAlpha1, inDouble);
}

// Where the camera stands and how far the tunnel has turned, as a viewer sees
// them, through the tunnel's clock seconds (1 to 13; at 14 the end picture
// erases it) at two frame rates.
// The tunnel alone is in the frame, its picture bright in its first quarter
// around and dim in the rest. In the first and the last frame of each clock
// value:
// - the end of the tunnel the camera faces shows as a black hole in the lit
//   wall: every pixel well inside the outline of that end's rim, projected
//   with the camera that the steps of the frames before put where it is
//   (eye and look-at point), must be black, and every pixel well outside it
//   lit;
// - the wall is bright just inside the two edges of the bright quarter and
//   dim just outside them, at the angles where the turn by 2 degrees a
//   tunnel frame puts them.
// Where the bright quarter lies on the unturned tunnel is the quadric's own
// business: it is taken from the show's own first frame of 1, drawn from the
// starting state (the camera at the origin on the axis, the spin at 0). The
// frames of 0 must move nothing: the run's first frame of 1 must show the
// same.
TEST_F(ShowTest, CameraAndSpinMoveOnlyDuringTheTunnelScene) {
  using show_testing::Matrix;
  using show_testing::Vec3;
  using show_testing::WindowPoint;
  constexpr double kPi = 3.14159265358979323846;
  constexpr Rgb kBright{255, 255, 255}, kDim{0, 0, 90};
  {
    std::vector<Rgb> texels = {kBright, kDim, kDim, kDim};
    g_tunnelTexture = show_testing::MakeTexture(4, 1, texels);
  }
  for (GLuint* other : {&g_endTexture, &g_bannerTexture, &g_slideTexture1, &g_slideTexture2, &g_slideTexture3}) {
    *other = MakeTexture(Rgb{0, 0, 0}, Rgb{0, 0, 0});
  }
  auto bright = [](const Rgb& c) { return c[0] > 128; };
  auto dim = [](const Rgb& c) { return c[0] < 40 && c[2] > 40; };
  auto dark = [](const Rgb& c) { return c[0] < 12 && c[1] < 12 && c[2] < 12; };

  // The bright quarter's edges at spin 0, as angles about the tunnel's axis
  // (counter-clockwise from +x, seen from +z): from the origin looking down
  // -z, those are the angles on the screen around its middle.
  double from = -1, to = -1;
  {
    ResetShowState();
    g_showSeconds = 1.0f;
    RenderFrame();
    const Frame f = Read();
    constexpr double kRadius = 90, kStep = 0.25;
    auto brightAt = [&](double degrees) {
      const double a = degrees * kPi / 180;
      return bright(f.At(static_cast<int>(kWidth / 2.0 + kRadius * std::cos(a)),
                         static_cast<int>(kHeight / 2.0 - kRadius * std::sin(a))));
    };
    for (double d = 0; d < 360; d += kStep) {
      if (!brightAt(d - kStep) && brightAt(d)) from = d;
      if (brightAt(d - kStep) && !brightAt(d)) to = d;
    }
    ASSERT_GE(from, 0) << "no bright part of the wall in the first frame";
    ASSERT_GE(to, 0);
    double width = std::fmod(to - from + 360, 360);
    ASSERT_NEAR(width, 90, 2) << "the bright quarter, seen from the axis";
  }

  for (int fps : {10, kFramesPerSecond}) {
    SCOPED_TRACE("frames per second: " + std::to_string(fps));
    ResetShowState();
    // The camera and the spin as the steps of the frames so far put them.
    double ex = 0, ey = 0, ez = 0, look = -70, spin = 0;
    int holesSeen = 0, wallPointsSeen = 0;
    RunShow(14, fps, [&](int t, int frame) {
      const std::string where = "t " + std::to_string(t) + " frame " + std::to_string(frame);
      // From 14 on the end picture's clear erases the tunnel scene.
      if (t >= 1 && t <= 13 && (frame == 0 || frame == fps - 1)) {
        const Frame f = Read();
        const Matrix camera = show_testing::LookAt({ex, ey, ez}, {0, 0, look}, {0, 1, 0});
        const show_testing::WindowMap window{kWidth, kHeight};
        // The rim of each end, 64 points round.
        auto rim = [&](double z) {
          std::vector<WindowPoint> points;
          for (int i = 0; i < 64; ++i) {
            const double a = 2 * kPi * i / 64;
            points.push_back(window(camera, {10 * std::cos(a), 10 * std::sin(a), z}));
          }
          return points;
        };
        auto allInFront = [](const std::vector<WindowPoint>& ps, bool front) {
          return std::all_of(ps.begin(), ps.end(), [&](const WindowPoint& p) { return p.inFront == front; });
        };
        const double farZ = look < ez ? -70 : 130;
        const std::vector<WindowPoint> farEnd = rim(farZ), nearEnd = rim(look < ez ? 130 : -70);
        // The end must lie within the projection's far plane (100) to show
        // its own outline: the wall beyond that is cut away.
        bool withinFarPlane = true;
        for (int i = 0; i < 64; ++i) {
          const double a = 2 * kPi * i / 64;
          if (-camera.Apply({10 * std::cos(a), 10 * std::sin(a), farZ})[2] > 99) withinFarPlane = false;
        }
        if (withinFarPlane && allInFront(farEnd, true) && allInFront(nearEnd, false)) {
          ++holesSeen;
          int wrong = 0;
          for (int y = 0; y < kHeight; y += 2) {  // every other pixel: plenty to see the outline by
            for (int x = 0; x < kWidth; x += 2) {
              const double px = x + 0.5, py = y + 0.5;
              bool inside = false;
              double nearest = 1e9;
              for (std::size_t i = 0, j = farEnd.size() - 1; i < farEnd.size(); j = i++) {
                const WindowPoint &a = farEnd[i], &b = farEnd[j];
                if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double u = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(px - a.x - u * dx, py - a.y - u * dy));
              }
              if (nearest < 2.5) continue;
              const Rgb c = f.At(x, y);
              if (inside != dark(c)) ++wrong;
            }
          }
          EXPECT_EQ(wrong, 0) << where << ": pixels on the wrong side of the tunnel's end, camera at (" << ex << ", "
                              << ey << ", " << ez << ") looking at z " << look;
        }
        // Just inside and outside each edge of the bright quarter, on the
        // wall 15 to 60 units ahead of the eye along the axis (well within
        // the far plane).
        const double ahead = look < ez ? -1 : 1;
        for (double distance : {15.0, 30.0, 45.0, 60.0}) {
          const double z = ez + ahead * distance;
          if (z < -67 || z > 127) continue;
          const struct {
            double degrees;
            bool isBright;
          } marks[] = {{from + spin + 12, true}, {from + spin - 12, false}, {to + spin - 12, true},
                       {to + spin + 12, false}};
          for (const auto& m : marks) {
            const double a = m.degrees * kPi / 180;
            const WindowPoint p = window(camera, {10 * std::cos(a), 10 * std::sin(a), z});
            if (!p.inFront || p.x < 3 || p.y < 3 || p.x > kWidth - 3 || p.y > kHeight - 3) continue;
            ++wallPointsSeen;
            const Rgb c = f.At(static_cast<int>(p.x), static_cast<int>(p.y));
            EXPECT_TRUE(m.isBright ? bright(c) : dim(c))
                << where << ": the wall at " << std::fmod(m.degrees, 360.0) << " degrees, z " << z << " should be "
                << (m.isBright ? "bright" : "dim") << ", is " << Str(c) << " (spin " << spin << ")";
          }
        }
      }
      // The steps this frame made, seen in the next.
      if (t >= 1 && t <= 14) {
        if (t < 3) ez += 0.3;
        if (t == 2) ey -= 0.1;
        if (t > 2 && t < 9) ez -= 0.3;
        if (t > 8) ez += 0.3;
        if (t == 8) ex -= 0.2;
        spin += 2;
        look += 0.2;
      }
    });
    EXPECT_GE(holesSeen, 10) << "too few frames show the tunnel's end to judge the camera by";
    EXPECT_GE(wallPointsSeen, 100);
  }
}

// The copies are opaque: where copy 1 stands in the first frame (in front of
// the tunnel wall, seen from the origin) the pixel is the model's own colour,
// with no tunnel light added.
TEST_F(ShowTest, ModelCopiesCoverTheTunnel) {
  UseCubeModel();
  ASSERT_FALSE(HasFatalFailure());
  g_showSeconds = 1.0f;
  RenderFrame();
  const Frame f = Read();
  // Copy 1 at (1, 1, -10): a tenth of the way from the middle to the edges.
  const double tanHalf = 0.41421356;  // tan 22.5 degrees
  const int x = static_cast<int>(kWidth / 2 + (1.0 / (10 * tanHalf * kWidth / kHeight)) * kWidth / 2);
  const int y = static_cast<int>(kHeight / 2 - (1.0 / (10 * tanHalf)) * kHeight / 2);
  EXPECT_TRUE(Near(f.At(x, y), Rgb{0, 180, 60})) << Str(f.At(x, y));

  // The copies leave blending off; the slides after the scene switch it on
  // again: slide 1 at full weight over copy 1 adds its red to the model's
  // colour instead of covering it.
  Colours colours = StandardColours();
  colours.a[kSlide1] = colours.b[kSlide1] = Rgb{120, 0, 0};
  SetPictures(colours);
  ResetShowState();
  g_showSeconds = 1.0f;
  g_slideAlpha1 = 1.0f;
  RenderFrame();
  const Rgb summed = Read().At(x, y);
  EXPECT_TRUE(Near(summed, Rgb{120, 180, 60})) << Str(summed);
}

// With g_model null the scene draws the tunnel and nothing crashes, the
// tunnel turns and the camera moves on from frame to frame all the same, and
// the slides are drawn over it.
TEST_F(ShowTest, MissingModelLeavesTunnelAndSlides) {
  Colours colours = OnlyOneVisible(kTunnel);
  colours.a[kSlide1] = colours.b[kSlide1] = Rgb{120, 0, 0};
  SetPictures(colours);
  g_showSeconds = 3.0f;
  RenderFrame();
  const Frame first = Read();
  RenderFrame();
  const Frame second = Read();
  EXPECT_GT(first.Brightest(), 40);
  EXPECT_NE(first.rgba, second.rgba) << "the scene stood still";
  g_slideAlpha1 = 1.0f;
  RenderFrame();
  const Rgb middle = Read().At(kWidth / 2, kHeight / 2);
  EXPECT_GE(middle[0], 118) << Str(middle);  // slide 1 over the tunnel's far end
}

// ------------------------------------------------------------------ FPS ---

// The line's text, as drawn: g_fpsText is what the glyphs are made of (where
// its ink lands is SceneGeometryTest's). Each line counts the frames since
// the one before it, the frame that shows it included.
TEST_F(ShowTest, FirstFpsLineCountsOneFrame) {
  g_fpsToggleCount = 1;
  ASSERT_GT(plat::script::Now(), 2000u);  // far above one second, as a real tick count is
  RenderFrame();
  EXPECT_STREQ(g_fpsText, "FPS: 1 [640 x 480, 32bpp]");

  // Five more frames within the second: the line stays; then one frame more
  // than a second after the update, counted with the frames before it.
  for (int i = 0; i < 4; ++i) RenderFrame();
  plat::script::AdvanceClock(500);
  RenderFrame();
  EXPECT_STREQ(g_fpsText, "FPS: 1 [640 x 480, 32bpp]");
  plat::script::AdvanceClock(600);
  g_screenWidth = 1024;
  g_screenHeight = 768;
  g_colorBits = 16;
  RenderFrame();
  EXPECT_STREQ(g_fpsText, "FPS: 6 [1024 x 768, 16bpp]");

  // And the count starts again from there: two frames, then one more than a
  // second later.
  RenderFrame();
  RenderFrame();
  plat::script::AdvanceClock(1100);
  RenderFrame();
  EXPECT_STREQ(g_fpsText, "FPS: 3 [1024 x 768, 16bpp]");
}

// Over black (t 0, white pictures, so the glyphs keep their yellow): the line
// is there while the count of clicks is odd, and not while it is even; an odd
// count counts every frame from the first, so the line after the first shows
// them.
TEST_F(ShowTest, FpsLineOnlyWhileToggleCountIsOdd) {
  ASSERT_NO_FATAL_FAILURE(UseOutlineFont());
  Colours white;
  white.a.fill(Rgb{255, 255, 255});
  white.b = white.a;
  SetPictures(white);
  for (std::uint32_t toggles : {0u, 2u, 3u}) {
    SCOPED_TRACE("toggles: " + std::to_string(toggles));
    ResetShowState();
    g_fpsToggleCount = toggles;
    for (int i = 0; i < 3; ++i) RenderFrame();
    const auto [yellow, below] = TopLeftAndBelow(Read(), Yellow);
    EXPECT_EQ(below, 0);
    if (toggles % 2 == 1) {
      EXPECT_GT(yellow, 50);
      plat::script::AdvanceClock(1100);
      RenderFrame();
      EXPECT_STREQ(g_fpsText, "FPS: 3 [640 x 480, 32bpp]");
    } else {
      EXPECT_EQ(yellow, 0);
    }
  }
}

// The line itself, in the outline font: yellow glyphs near the top left, over
// the black of t 0, and nothing of them with the overlay off. The glyphs take
// the texture left bound (here white pictures, so they stay yellow).
TEST_F(ShowTest, FpsLineIsDrawnInYellowNearTheTopLeft) {
  ASSERT_NO_FATAL_FAILURE(UseOutlineFont());
  Colours white;
  white.a.fill(Rgb{255, 255, 255});
  white.b = white.a;
  SetPictures(white);

  for (std::uint32_t toggles : {1u, 0u}) {
    SCOPED_TRACE("toggles: " + std::to_string(toggles));
    ResetShowState();
    g_fpsToggleCount = toggles;
    RenderFrame();
    RenderFrame();
    const Frame f = Read();
    int yellowTop = 0;
    int litBelow = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = f.At(x, y);
        const bool yellow = c[0] > 150 && c[1] > 150 && c[2] < 60;
        if (y < kHeight / 4 && x < kWidth * 3 / 4 && yellow) ++yellowTop;
        if (y >= kHeight / 4 && (c[0] | c[1] | c[2]) != 0) ++litBelow;
      }
    }
    if (toggles == 1) {
      EXPECT_GT(yellowTop, 50);
    } else {
      EXPECT_EQ(yellowTop, 0);
    }
    EXPECT_EQ(litBelow, 0);
    MaybeSave(f, "fps_" + std::to_string(toggles));
  }
}

// -------------------------------------------------------------- pictures ---

// A frame at 7 with every picture and the model: saved for a person to look at
// when PEL_SHOW_FRAMES is set. Slides 2 and 3 are on top of the tunnel.
TEST_F(ShowTest, FrameAtSevenShowsTunnelModelsAndSlides) {
  UseCubeModel();
  ASSERT_FALSE(HasFatalFailure());
  RunShow(14, kFramesPerSecond, [&](int t, int frame) {
    if (frame != kFramesPerSecond - 1) return;
    if (t == 1 || t == 5 || t == 7 || t == 10 || t == 14) MaybeSave(Read(), "show_t" + std::to_string(t));
    if (t != 7) return;
    const Frame f = Read();
    // Slide 2 (yellow, half weight) spans the whole frame at 7; slide 3
    // (magenta) is fading in: red and green both present in the middle.
    const Rgb middle = f.At(kWidth / 2, kHeight / 2);
    EXPECT_GT(middle[0], 90) << Str(middle);
    EXPECT_GT(middle[1], 70) << Str(middle);
  });
}

}  // namespace
