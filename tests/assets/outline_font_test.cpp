// The outline font and centred text: the show's font built into the display
// window's device context, and lines of text laid out by their advances,
// checked through the model-view matrix, GL feedback and pixels.
#include "assets/outline_font.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_window.h"
#include "platform/common/gdi_objects.h"
#include "platform/scripted/script.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::GLTest;

// x from -2 to 2 em and y from -1.5 to 1.5 em, 80 pixels to the em.
constexpr float kPixelsPerEm = 80.0f;

float Advances(const std::string& text) {
  float sum = 0;
  for (unsigned char c : text) sum += g_glyphMetrics[c].gmfCellIncX;
  return sum;
}

std::vector<GLfloat> ModelView() {
  std::vector<GLfloat> m(16);
  glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
  return m;
}

// The x in em of every vertex `draw` sends from the origin, seen at a quarter
// size so that long lines fit; empty when it draws nothing.
std::vector<float> DrawnX(void (*draw)(const std::string&), const std::string& text) {
  constexpr float kScale = 0.25f;
  glLoadIdentity();
  glScalef(kScale, kScale, kScale);
  std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw(text);
  GLint size = glRenderMode(GL_RENDER);
  EXPECT_GE(size, 0);
  std::vector<float> xs;
  for (GLint i = 0; i < size;) {
    GLenum token = static_cast<GLenum>(buffer[i++]);
    EXPECT_EQ(token, static_cast<GLenum>(GL_POLYGON_TOKEN));
    if (token != GL_POLYGON_TOKEN) break;
    int n = static_cast<int>(buffer[i++]);
    for (int k = 0; k < n; ++k, i += 2) xs.push_back((buffer[i] / kPixelsPerEm - 2.0f) / kScale);
  }
  return xs;
}

void DrawText(const std::string& text) { DrawCenteredText("%s", text.c_str()); }

class OutlineFont : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1.5, 1.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (auto& m : g_glyphMetrics) m = plat::GlyphMetricsFloat{};  // as at program start
    g_deviceContext = &dc_;
  }
  void TearDown() override {
    g_deviceContext = nullptr;
    GLTest::TearDown();
  }

  plat::DeviceContextObject dc_;
};

TEST_F(OutlineFont, BuildsCodes0To254IntoTheSelectedFont) {
  BuildOutlineFont();
  ASSERT_NE(g_fontBase, 0u);
  EXPECT_NE(dc_.font, nullptr) << "the font stays selected";
  EXPECT_TRUE(glIsList(g_fontBase + 'A'));
  for (unsigned code = 0x21; code < 0x7F; ++code) EXPECT_GT(g_glyphMetrics[code].gmfCellIncX, 0.0f) << code;
  const plat::GlyphMetricsFloat& last = g_glyphMetrics[255];
  EXPECT_EQ(last.gmfCellIncX, 0.0f);
  EXPECT_EQ(last.gmfCellIncY, 0.0f);
  EXPECT_EQ(last.gmfBlackBoxX, 0.0f);
  EXPECT_EQ(last.gmfBlackBoxY, 0.0f);
  EXPECT_EQ(last.gmfptGlyphOrigin.x, 0.0f);
  EXPECT_EQ(last.gmfptGlyphOrigin.y, 0.0f);
  // Glyphs are 1 em high, whatever the font's 12-unit height asked for.
  EXPECT_GT(g_glyphMetrics['H'].gmfBlackBoxY, 0.5f);
  EXPECT_LT(g_glyphMetrics['H'].gmfBlackBoxY, 1.0f);
}

// The font asked for is the show's: 12 units high (a character height, so
// negative), bold (700), ANSI, TrueType precision, antialiased, "Comic Sans
// MS"; it is selected into the display window's context, and the outlines of
// codes 0 to 254 are built from that context as extruded polygons 0.2 deep
// with no chord deviation, into the 256 lists reserved first.
TEST_F(OutlineFont, IsMadeWithTheShowsParametersAndSelectedBeforeItsOutlines) {
  plat::script::Reset();
  plat::WindowClass windowClass;
  windowClass.windowProc = plat::DefWindowProc;
  windowClass.className = "outline font test";
  ASSERT_NE(plat::RegisterClass(&windowClass), 0);
  plat::WindowHandle window = plat::CreateWindowEx(0, "outline font test", "", plat::WS_POPUP, 0, 0, 64, 64, nullptr,
                                                   nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_deviceContext = plat::GetDC(window);
  ASSERT_NE(g_deviceContext, nullptr);

  BuildOutlineFont();
  ASSERT_NE(g_fontBase, 0u);
  EXPECT_EQ(plat::script::CallsNamed({"CreateFont", "SelectObject", "UseFontOutlines"}),
            (std::vector<std::string>{
                "CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 4, 0, 4, 0, \"Comic Sans MS\")",
                "SelectObject(window dc, font)",
                "UseFontOutlines(window dc, 0, 255, " + std::to_string(g_fontBase) + ", 0, 0.2, 1)",
            }));
  EXPECT_NE(g_deviceContext->font, nullptr) << "the font stays selected";
  EXPECT_TRUE(glIsList(g_fontBase + 254));
  plat::script::Reset();
}

// The text is moved left by half its width; each glyph drawn then moves right
// by its advance, so the matrix ends half the width to the right of where it
// was, and the drawn ink lies within the line from -width/2 to +width/2.
TEST_F(OutlineFont, CentresTheLineOnTheOrigin) {
  BuildOutlineFont();
  struct Case {
    const char* text;
    bool ink;
  };
  for (Case c : {Case{"FPS: 60 [640 x 480, 32bpp]", true}, Case{"W", true}, Case{"\xE9t\xE9", true},
                 Case{"A\xFF" "B", true}, Case{"\x80 \x99", true}, Case{"   ", false}, Case{"\xFF", false},
                 Case{"", false}}) {
    float width = Advances(c.text);
    glLoadIdentity();
    DrawCenteredText("%s", c.text);
    std::vector<GLfloat> m = ModelView();
    EXPECT_NEAR(m[12], width / 2, 1e-5) << c.text;
    EXPECT_EQ(m[13], 0.0f) << c.text;
    EXPECT_EQ(m[14], 0.0f) << c.text;
    EXPECT_EQ(m[0], 1.0f) << c.text;

    std::vector<float> xs = DrawnX(DrawText, c.text);
    EXPECT_EQ(!xs.empty(), c.ink) << c.text;
    if (xs.empty()) continue;
    float first = g_glyphMetrics[static_cast<unsigned char>(c.text[0])].gmfptGlyphOrigin.x;
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), -width / 2 + first, 0.02f) << c.text;
    EXPECT_LE(*std::max_element(xs.begin(), xs.end()), width / 2 + 0.05f) << c.text;
  }
  EXPECT_GT(Advances("\xE9"), 0.0f);
  EXPECT_GT(Advances("FPS: 60 [640 x 480, 32bpp]"), 10.0f);
}

TEST_F(OutlineFont, ShowsCodes128To254WithTheirOwnGlyphs) {
  BuildOutlineFont();
  for (unsigned code : {0x80u, 0x99u, 0xC4u, 0xE9u, 0xF8u, 0xFEu}) {
    std::string text(1, static_cast<char>(code));
    std::vector<float> xs = DrawnX(DrawText, text);
    EXPECT_FALSE(xs.empty()) << code;
    glLoadIdentity();
    DrawText(text);
    EXPECT_NEAR(ModelView()[12], g_glyphMetrics[code].gmfCellIncX / 2, 1e-5) << code;
  }
  // Their own, not the unaccented letter's or a shared stand-in.
  EXPECT_NE(g_glyphMetrics[0xE9].gmfBlackBoxY, g_glyphMetrics['e'].gmfBlackBoxY);
  EXPECT_NE(g_glyphMetrics[0x80].gmfCellIncX, g_glyphMetrics[0x99].gmfCellIncX);
}

TEST_F(OutlineFont, FormatsItsArguments) {
  BuildOutlineFont();
  glLoadIdentity();
  DrawCenteredText("FPS: %d [%d x %d, %dbpp]", 60, 640, 480, 32);
  EXPECT_NEAR(ModelView()[12], Advances("FPS: 60 [640 x 480, 32bpp]") / 2, 1e-5);
}

TEST_F(OutlineFont, CutsLongTextAt255Characters) {
  BuildOutlineFont();
  std::string text(300, 'W');
  glLoadIdentity();
  DrawCenteredText("%s", text.c_str());
  EXPECT_NEAR(ModelView()[12], Advances(text.substr(0, 255)) / 2, 1e-3);
}

// The text takes the caller's colour: every glyph pixel is in it. And the
// list base in force outside the call is kept.
TEST_F(OutlineFont, DrawsInTheCallersColourAndKeepsTheListBase) {
  BuildOutlineFont();
  glListBase(1234);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4ub(64, 128, 192, 255);
  glLoadIdentity();
  DrawCenteredText("%s", "Hello");
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  EXPECT_EQ(base, 1234);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<unsigned char> rgba = gl_.ReadPixels();
  int lit = 0, otherColour = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    if ((rgba[i] | rgba[i + 1] | rgba[i + 2]) == 0) continue;
    ++lit;
    if (std::abs(rgba[i] - 64) > 1 || std::abs(rgba[i + 1] - 128) > 1 || std::abs(rgba[i + 2] - 192) > 1) ++otherColour;
  }
  EXPECT_GT(lit, 500);
  EXPECT_EQ(otherColour, 0);
}

TEST_F(OutlineFont, NullFormatDrawsNothingAndLeavesTheMatrix) {
  BuildOutlineFont();
  glLoadIdentity();
  glTranslatef(0.5f, 0.25f, 0.0f);
  const char* none = nullptr;
  std::vector<GLfloat> before = ModelView();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawCenteredText(none);
  EXPECT_EQ(ModelView(), before);
  std::vector<unsigned char> rgba = gl_.ReadPixels();
  for (std::size_t i = 0; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 0) << "pixel " << i / 4;
}

// What a viewer sees: "W" in white, centred, 80 pixels to the em.
TEST_F(OutlineFont, TextIsVisibleCentredOnTheOrigin) {
  BuildOutlineFont();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glLoadIdentity();
  DrawCenteredText("W");
  std::vector<unsigned char> rgba = gl_.ReadPixels();
  int lit = 0, minX = kWidth, maxX = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (rgba[(y * kWidth + x) * 4] < 128) continue;
      ++lit;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  const plat::GlyphMetricsFloat& w = g_glyphMetrics['W'];
  EXPECT_GT(lit, static_cast<int>(0.1f * w.gmfBlackBoxX * w.gmfBlackBoxY * kPixelsPerEm * kPixelsPerEm));
  float left = (2.0f - w.gmfCellIncX / 2 + w.gmfptGlyphOrigin.x) * kPixelsPerEm;
  EXPECT_NEAR(minX, left, 2.0f);
  EXPECT_NEAR(maxX + 1, left + w.gmfBlackBoxX * kPixelsPerEm, 2.0f);
}

// With no face at all the font cannot be made: the lists stay empty, the
// metrics zero, and text draws nothing and moves nothing.
TEST_F(OutlineFont, NoInstalledFaceDrawsNothing) {
  testing_support::TempWorkingDir dir;
  testing_support::WriteFile("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir.Path() +
                                               "/cache</cachedir></fontconfig>\n");
  setenv("FONTCONFIG_FILE", (dir.Path() + "/fonts.conf").c_str(), 1);
  FcInitReinitialize();
  BuildOutlineFont();
  unsetenv("FONTCONFIG_FILE");
  FcInitReinitialize();

  for (const plat::GlyphMetricsFloat& m : g_glyphMetrics) EXPECT_EQ(m.gmfCellIncX, 0.0f);
  EXPECT_TRUE(DrawnX(DrawText, "FPS: 60").empty());
  glLoadIdentity();
  DrawCenteredText("FPS: 60");
  EXPECT_EQ(ModelView()[12], 0.0f);
}

}  // namespace
