// Drawing the model into a real (offscreen Mesa) GL context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/model/model_fixtures.h"
#include "tests/support/jpeg_fixture.h"

namespace {

using namespace model_fixtures;
using testing_support::GLTest;
using testing_support::TempWorkingDir;

// Each test starts from a black picture, so a pixel that reads 0, 0, 0 is one that nothing visible
// was drawn on. Textures are pure red or green and untextured faces white, which lets a single
// pixel tell which face and which coordinate reached it.
class LwoDraw : public GLTest {
 protected:
  void SetUp() override {
    // The base class goes first because the calls below need a current GL context.
    GLTest::SetUp();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // Pixel of the point (x, y) in the unit square of the default projection.
  std::vector<unsigned char> At(float x, float y) const {
    // Maps -1..1 onto the picture with y turned over: y = 1 gives row 0 and (0, 0) the centre. x =
    // 1 or y = -1 would land one past the last column or row, so the tests sample strictly inside
    // the square.
    return PixelAt(static_cast<int>((x + 1) / 2 * kWidth), static_cast<int>((1 - y) / 2 * kHeight));
  }

  // A two-texel texture, red on the left half (u < 0.5), green on the right.
  GLuint RedGreenTexture() {
    const unsigned char texels[] = {255, 0, 0, 0, 255, 0};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The row is 6 bytes long, which is not a multiple of GL's default alignment of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and not applied. Nearest sampling also keeps every pixel pure red or pure green, so exact
    // comparison works.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unbound again so that a test sees this texture only if Draw binds it.
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }

  // Corners run anticlockwise from the lower left, so indices n to n + 3 form a proper quad.
  static std::vector<Vec3> Square(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  }

  // Exact match; alpha is ignored.
  static bool Is(const std::vector<unsigned char>& rgba, int r, int g, int b) {
    return rgba[0] == r && rgba[1] == g && rgba[2] == b;
  }

  TempWorkingDir dir_;
};

TEST_F(LwoDraw, TrianglesAndQuadsAreDrawnOtherCountsNothing) {
  std::vector<Vec3> points = Square(-0.9f, -0.5f, -0.5f, 0.5f);                 // 0-3: quad
  for (const Vec3& p : Square(-0.3f, -0.5f, 0.3f, 0.5f)) points.push_back(p);  // 4-7: centre
  points.push_back({0, 0.8f, 0});                                               // 8
  points.push_back({0.5f, -0.5f, 0});                                           // 9-11: triangle
  points.push_back({0.9f, -0.5f, 0});
  points.push_back({0.7f, 0.5f, 0});
  // The polygons of 5, 2, 1, 0 and 6 vertices all use the centre points 4 to 8, so if any filled
  // one were drawn the centre would turn white. The quad and the triangle stand apart on either
  // side and come first and last, which also shows that the skipped ones do not shift the indices
  // of those that follow.
  const std::vector<Polygon> polygons = {
      {{0, 1, 2, 3}},        {{4, 5, 8, 6, 7}}, {{4, 6}},       {{4}}, {{}},
      {{4, 5, 6, 7, 8, 4}},  {{9, 10, 11}},
  };
  Loaded loaded = LoadBytes(LwoWriter().Points(points).Polygons("FACE", polygons).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  loaded.model->Draw();
  EXPECT_TRUE(Is(At(-0.7f, 0), 255, 255, 255));
  EXPECT_TRUE(Is(At(0, 0), 0, 0, 0));
  // Inside the outline of both the five- and the six-sided polygon.
  EXPECT_TRUE(Is(At(0, 0.3f), 0, 0, 0));
  EXPECT_TRUE(Is(At(0.7f, -0.2f), 255, 255, 255));
  EXPECT_TRUE(Is(At(-0.95f, 0), 0, 0, 0));
}

TEST_F(LwoDraw, LaterFacesCoverEarlierOnesWithTheirOwnCoordinates) {
  std::vector<Vec3> points = Square(-0.8f, -0.8f, 0.8f, 0.8f);
  for (const Vec3& p : Square(-0.2f, -0.2f, 0.2f, 0.2f)) points.push_back(p);
  std::vector<MapEntry> uv;
  // Points 0 to 3, the large quad, get red; points 4 to 7, the small square, get green.
  for (std::uint32_t i = 0; i < 8; ++i) uv.push_back({i, 0, {i < 4 ? 0.25f : 0.75f, 0.5f}});
  // All faces lie at z = 0, so file order decides what is seen. Drawing the triangles ahead of the
  // quad would leave the centre red.
  Loaded loaded = LoadBytes(
      LwoWriter().Points(points).VertexMap("TXUV", 2, "UV", uv).Polygons("FACE", {{{0, 1, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}}).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  loaded.model->textureName = RedGreenTexture();
  loaded.model->Draw();
  EXPECT_TRUE(Is(At(-0.5f, 0), 255, 0, 0));
  // These two samples lie on either side of the small square's diagonal, one in each triangle.
  EXPECT_TRUE(Is(At(0.05f, 0), 0, 255, 0));
  EXPECT_TRUE(Is(At(-0.05f, 0.05f), 0, 255, 0));
}

TEST_F(LwoDraw, WithSeveralMapsEachVertexUsesTheFirstMapThatHoldsIt) {
  // Left square: held by maps A (red) and B (green); right square: by B only.
  std::vector<Vec3> points = Square(-0.8f, -0.4f, -0.2f, 0.4f);
  for (const Vec3& p : Square(0.2f, -0.4f, 0.8f, 0.4f)) points.push_back(p);
  std::vector<MapEntry> a, b;
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Only the left square's points go into map A; map B holds all eight.
    if (i < 4) a.push_back({i, 0, {0.25f, 0}});
    b.push_back({i, 0, {0.75f, 0}});
  }
  Loaded loaded = LoadBytes(LwoWriter()
                                .Points(points)
                                .VertexMap("TXUV", 2, "A", a)
                                .VertexMap("TXUV", 2, "B", b)
                                .Polygons("FACE", {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}})
                                .Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  // Four vertices times two maps, stored as A, B, A, B and so on. Taking entry j for vertex j
  // would mix red and green across the square, so Draw has to step by what each vertex got.
  ASSERT_EQ(loaded.model->faces[0].texCoords.size(), 8u);  // kept as assembled: both maps
  loaded.model->textureName = RedGreenTexture();
  loaded.model->Draw();
  EXPECT_TRUE(Is(At(-0.5f, 0), 255, 0, 0));
  EXPECT_TRUE(Is(At(0.5f, 0), 0, 255, 0));
}

// A map that lacks a point of a face: the others keep their own coordinates
// and that vertex takes the current one (not everything one vertex on). Red
// is u < 0.5, green u > 0.5.
TEST_F(LwoDraw, AVertexTheMapLacksLeavesTheOthersTheirOwnCoordinates) {
  std::vector<Vec3> points = Square(-0.9f, -0.6f, -0.1f, 0.6f);                 // 0-3, 0 not in the map
  for (const Vec3& p : Square(0.1f, -0.6f, 0.9f, 0.6f)) points.push_back(p);  // 4-7, 5 not in the map
  const float red = 0.25f, green = 0.75f;
  Loaded loaded = LoadBytes(LwoWriter()
                                .Points(points)
                                .VertexMap("TXUV", 2, "UV",
                                           {{1, 0, {red, 0}}, {2, 0, {red, 0}}, {3, 0, {green, 0}},
                                            {4, 0, {green, 0}}, {6, 0, {red, 0}}, {7, 0, {red, 0}}})
                                .Polygons("FACE", {{{0, 1, 2, 3}}, {{4, 5, 6, 7}}})
                                .Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  ASSERT_EQ(loaded.model->faces[0].texCoords.size(), 3u);  // kept as assembled
  loaded.model->textureName = RedGreenTexture();
  // The current coordinate is GL state that stays until it is set again, so this must come
  // directly before Draw.
  glTexCoord2f(green, 0);  // what vertex 0 takes; vertex 5 then takes vertex 3's
  loaded.model->Draw();
  // Samples lie 0.1 inside each corner, where u is still close to that corner's own value. On the
  // left square u falls from 0.75 to 0.25 over a width of 0.8, so at x = -0.8 it is about 0.69,
  // still green. Were the three coordinates simply used in sequence, vertex 0 would take point 1's
  // red.
  struct Corner {
    float x, y;
    bool green;
  } corners[] = {{-0.8f, -0.5f, true},  {-0.2f, -0.5f, false}, {-0.2f, 0.5f, false}, {-0.8f, 0.5f, true},
                 {0.2f, -0.5f, true},   {0.8f, -0.5f, true},   {0.8f, 0.5f, false},  {0.2f, 0.5f, false}};
  for (const Corner& c : corners) {
    EXPECT_TRUE(Is(At(c.x, c.y), c.green ? 0 : 255, c.green ? 255 : 0, 0)) << c.x << ", " << c.y;
  }
}

TEST_F(LwoDraw, WithoutMapsEveryVertexTakesTheCurrentCoordinate) {
  Loaded loaded =
      LoadBytes(LwoWriter().Points(Square(-0.5f, -0.5f, 0.5f, 0.5f)).Polygons("FACE", {{{0, 1, 2, 3}}}).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  loaded.model->textureName = RedGreenTexture();
  // The same model is drawn twice over the same pixels; the second pass must turn green into red,
  // which shows that the coordinate is not fixed at load or at the first draw.
  for (float u : {0.75f, 0.25f}) {
    glTexCoord2f(u, 0);
    loaded.model->Draw();
    EXPECT_TRUE(Is(At(0, 0), u < 0.5f ? 255 : 0, u < 0.5f ? 0 : 255, 0)) << u;
  }
}

TEST_F(LwoDraw, LeavesTexturingOnColourWhiteAndItsTextureBound) {
  Loaded loaded =
      LoadBytes(LwoWriter().Points(Square(-0.5f, -0.5f, 0.5f, 0.5f)).Polygons("FACE", {{{0, 1, 2, 3}}}).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  const GLuint other = RedGreenTexture();
  struct Case {
    const char* name;
    GLuint texture;
  } cases[] = {{"before any texture: binds 0", 0}, {"with a texture", RedGreenTexture()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first round checks that a new model has no texture name; the second sees the reset at
    // the end of the loop.
    EXPECT_EQ(loaded.model->textureName, cases[0].texture);
    loaded.model->textureName = c.texture;
    // Texturing, colour and binding are all set to the opposite of what is expected, so the checks
    // pass only if Draw itself changes them.
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 0, 0);
    glBindTexture(GL_TEXTURE_2D, other);
    loaded.model->Draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    // -1 is no texture name, so a query that wrote nothing cannot pass for a binding of 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(c.texture));
    loaded.model->textureName = 0;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LwoDraw, LoadTextureMakesTheTextureAndDestructionLeavesIt) {
  testing_support::WriteSolidJpeg("data/redmetal.jpg", 16, 16, {200, 30, 30});
  Loaded loaded =
      LoadBytes(LwoWriter().Points(Square(-0.5f, -0.5f, 0.5f, 0.5f)).Polygons("FACE", {{{0, 1, 2, 3}}}).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  // A file that cannot be found leaves the name at 0 and does not keep a later load from working.
  loaded.model->LoadTexture("data/missing.jpg");
  EXPECT_EQ(loaded.model->textureName, 0u);
  loaded.model->LoadTexture("data/redmetal.jpg");
  const GLuint name = loaded.model->textureName;
  ASSERT_NE(name, 0u);
  glTexCoord2f(0.5f, 0.5f);
  loaded.model->Draw();
  const auto pixel = At(0, 0);
  // JPEG is lossy, so the colour is compared with a tolerance.
  EXPECT_NEAR(pixel[0], 200, 16);
  EXPECT_NEAR(pixel[1], 30, 16);
  // Destroying the model does not delete the texture: the name stays valid, and whoever still
  // needs it gone must delete it.
  loaded.model.reset();
  EXPECT_TRUE(glIsTexture(name));
}

}  // namespace
