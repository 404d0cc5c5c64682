// gl_scenes.cpp - the pictures the GL layer's tests compare: one program built
// twice, natively on Mesa (an offscreen context) and with emcc for the page
// (WebGL through the legacy emulation and platform/web/gl), drawing the same
// scenes with the same calls and writing each as a binary PPM (RGB rows from
// the top) into a folder: the native one into its first argument, the page's
// into /out of its file system, where the test reads them.
//
// The scenes:
// - show_T_F: the show's own RenderFrame (show/, assets/outline_font.cpp,
//   model/), frame F of clock value T of one run from t = 0 at the show's
//   own 60 frames a clock value, with the show's gem model, the FPS line on
//   and textures of our own made the way the show's loaders make them
//   (internal format 3 from RGBA texels; GLU's mipmaps from RGB ones for the
//   model). The frames are those where each effect is on screen: every slide
//   fading in, the banner, every model copy, the FPS line, the end picture,
//   and the moments slides 1 and 3 fade out (by then both have slid out of
//   the 4:3 view, so the show never has a fade-out on screen). For each,
//   show_manifest.txt names what it shows, worked out from the show's own
//   state as the frame is drawn (each slide's alpha and the share of the
//   picture its quad covers, each model copy's bounding radius on screen), so
//   the test can tell that the frames it compares cover every effect.
// - lists_compiled / lists_direct: the same drawing once through display lists
//   (nested, called through a list base, with glPushAttrib/glPopAttrib round
//   the base, colours and transforms inside) and once as plain calls.
// - primitives, textures: each primitive the emulation refuses (a quad strip
//   with an unpaired last vertex, a polygon), quads with a normal given once,
//   GLU's cylinder; textures of internal formats 1-4 from other source formats.
// - batches: primitives the layer hands over as one draw, with colours given
//   between them and inside them, the last one just before the present (in
//   the page the layer's own flush, which the backend's SwapBuffers makes,
//   with no glFlush).
// - lighting: lit quads whose normals are given before glBegin, between
//   primitives and inside them, and one with GL's initial normal.
// - attributes: glPushAttrib/glPopAttrib of GL_CURRENT_BIT round colour,
//   normal and texture coordinate changes, nested with GL_LIST_BIT; in the
//   page, a bit the layer does not keep must give GL_INVALID_ENUM.
//
// Prints "gl scenes: done" at the end, "gl scenes: FAILED ..." on a failure.
// With --bench WIDTHxHEIGHT FRAMES (natively) or ?bench=WIDTHxHEIGHT&frames=N
// (in the page) it times the show's frames instead (scripts/bench-web.sh).
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "assets/jpeg_texture.h"
#include "assets/outline_font.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/platform.h"
#include "show/frame.h"
#include "show/tunnel_scene.h"
#include "tools/lwo_writer/lwo_writer.h"
#include "tools/lwo_writer/show_model.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>

#include "platform/web/gl/gl_layer.h"
#else
#include "platform/common/offscreen_gl.h"
#endif

// ------------------------------------------- what the show's files need ---
// The parts of the program these scenes leave out (the window, the loaders,
// the platform's fonts) are stood in for here; the clock is the frame count.

std::int32_t g_screenWidth = 0;
std::int32_t g_screenHeight = 0;
std::int32_t g_colorBits = 32;
std::uint32_t g_fpsToggleCount = 1;
plat::DeviceContext g_deviceContext = nullptr;
float g_showSeconds = 0.0f;
GLuint g_tunnelTexture = 0;
GLuint g_endTexture = 0;
GLuint g_bannerTexture = 0;
GLuint g_slideTexture1 = 0;
GLuint g_slideTexture2 = 0;
GLuint g_slideTexture3 = 0;
GLUquadric* g_quadric = nullptr;
LwoModel* g_model = nullptr;

namespace {
std::uint32_t g_ticks = 0;
}

bool MakeMipmappedTexture(const char*, GLuint*) { return false; }

namespace plat {
std::uint32_t GetTickCount() { return g_ticks; }
GdiHandle CreateFont(int, int, int, int, int, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, const char*) {
  return nullptr;
}
GdiHandle SelectObject(DeviceContext, GdiHandle) { return nullptr; }
bool UseFontOutlines(DeviceContext, std::uint32_t, std::uint32_t, std::uint32_t, float, float, int,
                     GlyphMetricsFloat*) {
  return false;
}
}  // namespace plat

namespace {

// The pictures' size (a benchmark run gives its own): large enough that the
// farthest model copy the frames show covers a few dozen pixels and the FPS
// line's glyphs are several pixels tall.
int g_width = 320;
int g_height = 240;

std::string g_outDir;
bool g_failed = false;

void Fail(const std::string& why) {
  std::printf("gl scenes: FAILED %s\n", why.c_str());
  std::fflush(stdout);
  g_failed = true;
}

void ReadFramebuffer(unsigned char* rgba);

void Save(const std::string& name) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(g_width) * g_height * 4);
  // All that was called must be drawn by the present. In the page that is
  // the layer's flush, which SwapBuffers makes (no glFlush); natively the
  // program's glFlush.
#ifdef __EMSCRIPTEN__
  pel_gl_layer_flush();
#else
  glFlush();
#endif
  ReadFramebuffer(rgba.data());
  const std::string path = g_outDir + "/" + name + ".ppm";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return Fail("cannot write " + path);
  std::fprintf(out, "P6\n%d %d\n255\n", g_width, g_height);
  for (int y = g_height - 1; y >= 0; --y) {
    for (int x = 0; x < g_width; ++x) std::fwrite(&rgba[(static_cast<std::size_t>(y) * g_width + x) * 4], 1, 3, out);
  }
  std::fclose(out);
  std::printf("gl scenes: wrote %s\n", name.c_str());
}

// ------------------------------------------------------------ textures ---

// A side x side picture: a gradient under a checker of `cells` squares, in
// the given colours, so that a wrong texel, an upside-down picture or a lost
// channel shows.
std::vector<unsigned char> Picture(int side, int cells, const unsigned char a[3], const unsigned char b[3],
                                   int channels) {
  std::vector<unsigned char> texels;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool odd = ((x * cells / side) + (y * cells / side)) % 2 == 1;
      const unsigned char* c = odd ? b : a;
      const int shade = 64 + 191 * x / (side - 1);
      for (int k = 0; k < 3; ++k) texels.push_back(static_cast<unsigned char>(c[k] * shade / 255));
      if (channels == 4) texels.push_back(static_cast<unsigned char>(255 * y / (side - 1)));
    }
  }
  return texels;
}

// As the picture loader makes its textures: RGBA texels, internal format 3.
GLuint PictureTexture(int side, int cells, const unsigned char a[3], const unsigned char b[3]) {
  const std::vector<unsigned char> texels = Picture(side, cells, a, b, 4);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return name;
}

// As the JPEG loader makes the model's: RGB texels of any size through GLU's
// mipmaps (scaled to a power of two), internal format 3.
GLuint MipmappedTexture(int width, int height) {
  std::vector<unsigned char> texels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      texels.push_back(static_cast<unsigned char>(40 + 200 * x / width));
      texels.push_back(static_cast<unsigned char>(((x / 6 + y / 6) % 2) * 180 + 40));
      texels.push_back(static_cast<unsigned char>(220 - 180 * y / height));
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, texels.data()) != 0) {
    Fail("gluBuild2DMipmaps");
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return name;
}

// --------------------------------------------------------------- the show ---

// Stand-in glyphs for the FPS line (the platform's outline font needs a face):
// per character a front of triangles with one normal for all, an extruded back
// and edges as lines, then the advance, as the outline font's lists are made.
void BuildStandInFont() {
  g_fontBase = glGenLists(256);
  for (int c = 0; c < 256; ++c) {
    glNewList(g_fontBase + static_cast<GLuint>(c), GL_COMPILE);
    if (c > 32 && c < 127) {
      const float top = 0.3f + 0.5f * static_cast<float>(c % 7) / 6.0f;
      const float w = 0.45f + 0.05f * static_cast<float>(c % 3);
      glBegin(GL_TRIANGLES);
      glNormal3f(0.0f, 0.0f, 1.0f);
      glVertex3f(0.05f, 0.0f, 0.0f);
      glVertex3f(w, 0.0f, 0.0f);
      glVertex3f(w, top, 0.0f);
      glVertex3f(0.05f, 0.0f, 0.0f);
      glVertex3f(w, top, 0.0f);
      glVertex3f(0.05f, top * (c % 2 == 0 ? 1.0f : 0.5f), 0.0f);
      glNormal3f(0.0f, 0.0f, -1.0f);
      glVertex3f(0.05f, 0.0f, -0.2f);
      glVertex3f(w, top, -0.2f);
      glVertex3f(w, 0.0f, -0.2f);
      glEnd();
      glBegin(GL_LINES);
      glVertex3f(0.05f, 0.0f, 0.0f);
      const GLfloat corner[3] = {w, top, 0.0f};
      glVertex3fv(corner);
      glEnd();
    }
    g_glyphMetrics[c].gmfCellIncX = c == 32 ? 0.3f : 0.6f;
    glTranslatef(g_glyphMetrics[c].gmfCellIncX, 0.0f, 0.0f);
    glEndList();
  }
}

// The show's state before its first frame, as the window opener and the
// renderer initialisation leave it, with our textures and the gem.
std::unique_ptr<LwoModel> SetUpShow() {
  glViewport(0, 0, g_width, g_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<GLdouble>(g_width) / g_height, 0.1f, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_TEXTURE_2D);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_STENCIL_TEST);
  BuildStandInFont();
  const unsigned char grey[3] = {200, 200, 200}, blue[3] = {40, 60, 230}, red[3] = {230, 40, 30},
                      green[3] = {30, 210, 60}, yellow[3] = {240, 220, 40}, violet[3] = {170, 40, 200},
                      black[3] = {0, 0, 0};
  g_tunnelTexture = PictureTexture(64, 8, grey, blue);
  g_endTexture = PictureTexture(128, 4, yellow, violet);
  g_bannerTexture = PictureTexture(32, 2, red, black);
  g_slideTexture1 = PictureTexture(64, 2, green, grey);
  g_slideTexture2 = PictureTexture(64, 4, red, yellow);
  g_slideTexture3 = PictureTexture(64, 8, blue, green);
  g_quadric = gluNewQuadric();
  gluQuadricNormals(g_quadric, GLU_FLAT);
  gluQuadricTexture(g_quadric, GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  g_screenWidth = g_width;
  g_screenHeight = g_height;

  if (!lwo_writer::WriteFile("gem.lwo", BuildShowModelLwo())) {
    Fail("cannot write gem.lwo");
    return nullptr;
  }
  auto model = std::make_unique<LwoModel>("gem.lwo");
  if (model->faces.empty()) {
    Fail("the gem has no faces");
    return nullptr;
  }
  model->textureName = MipmappedTexture(80, 48);
  g_model = model.get();
  return model;
}

void TearDownShow() {
  g_model = nullptr;
  gluDeleteQuadric(g_quadric);
  g_quadric = nullptr;
}

// What a frame of the show puts on screen, from the show's state as the
// frame starts (RenderFrame draws with it, then steps it on).
struct FrameEffects {
  float slideAlpha[3];  // the alpha each slide is drawn with (GL clamps it), -1 when not drawn
  float slideCover[3];  // the share of the picture each slide's quad covers
  bool banner;
  bool fpsLine;
  bool endPicture;
  float copyRadius[6];  // each model copy's radius on screen in pixels, 0 when not in view
};

float g_modelRadius = 0.0f;  // the gem's, round its origin

// The model copies' places, as tunnel_scene.cpp has them.
constexpr float kCopyPlaces[6][3] = {{1, 1, -10}, {-1, -1, -30}, {-1, -1, 10}, {-1, -1, 40}, {1, 1, -40}, {-1, -1, 0}};

FrameEffects EffectsOf(float t) {
  FrameEffects e{};
  const float alphas[3] = {g_slideAlpha1, g_slideAlpha2, g_slideAlpha3};
  const bool drawn[3] = {true, t > 5.0f && t < 10.0f, t > 5.0f && t < 20.0f};
  // Each slide's quad, as frame.cpp places it: 5.4 x 4.2 either side of
  // (x, y) at depth z, against the view's half sizes at that depth.
  const float places[3][3] = {{g_slideX1, 0.5f, 8.0f}, {g_slideX2, 0.0f, 5.0f}, {g_slideX3, 0.5f, 8.0f}};
  const float tangent = std::tan(22.5f * 3.14159265f / 180.0f);
  const float aspect = static_cast<float>(g_width) / static_cast<float>(g_height);
  for (int i = 0; i < 3; ++i) {
    e.slideAlpha[i] = drawn[i] ? std::min(std::max(alphas[i], 0.0f), 1.0f) : -1.0f;
    const float halfH = places[i][2] * tangent;
    const float halfW = halfH * aspect;
    const float w = std::max(0.0f, std::min(places[i][0] + 5.4f, halfW) - std::max(places[i][0] - 5.4f, -halfW));
    const float h = std::max(0.0f, std::min(places[i][1] + 4.2f, halfH) - std::max(places[i][1] - 4.2f, -halfH));
    e.slideCover[i] = drawn[i] ? w * h / (4.0f * halfW * halfH) : 0.0f;
  }
  e.banner = t > 4.0f && static_cast<double>(t) < 5.5;
  e.fpsLine = g_fpsToggleCount % 2u == 1u && g_fpsText[0] != '\0';
  e.endPicture = t > 13.0f;
  if (!(t > 0.0f && t < 15.0f) || e.endPicture) return e;  // no tunnel, or the end picture over it
  // gluLookAt from the eye to (0, 0, lookAtZ), up +y: the copy's centre in
  // eye space, then gluPerspective's 45 degrees.
  const float eye[3] = {g_eyeX, g_eyeY, g_eyeZ};
  float f[3] = {-eye[0], -eye[1], g_lookAtZ - eye[2]};
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& c : f) c /= fl;
  float side[3] = {-f[2], 0.0f, f[0]};  // f x (0, 1, 0)
  const float sl = std::sqrt(side[0] * side[0] + side[2] * side[2]);
  for (float& c : side) c /= sl;
  const float up[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                       side[0] * f[1] - side[1] * f[0]};
  const float focal = static_cast<float>(g_height) / 2.0f / std::tan(22.5f * 3.14159265f / 180.0f);
  for (int k = 0; k < 6; ++k) {
    const float d[3] = {kCopyPlaces[k][0] - eye[0], kCopyPlaces[k][1] - eye[1], kCopyPlaces[k][2] - eye[2]};
    const float x = d[0] * side[0] + d[1] * side[1] + d[2] * side[2];
    const float y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    const float z = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];  // distance ahead
    if (z < 0.5f + g_modelRadius) continue;
    const float px = g_width / 2.0f + x * focal / z;
    const float py = g_height / 2.0f - y * focal / z;
    const float r = g_modelRadius * focal / z;
    if (px + r < 0 || px - r > g_width || py + r < 0 || py - r > g_height) continue;
    e.copyRadius[k] = r;
  }
  return e;
}

std::string Describe(const FrameEffects& e) {
  char text[256];
  std::snprintf(text, sizeof text,
                "slides %.3f/%.2f %.3f/%.2f %.3f/%.2f banner %d fps %d end %d copies %.1f %.1f %.1f %.1f %.1f %.1f",
                e.slideAlpha[0], e.slideCover[0], e.slideAlpha[1], e.slideCover[1], e.slideAlpha[2], e.slideCover[2],
                e.banner ? 1 : 0, e.fpsLine ? 1 : 0,
                e.endPicture ? 1 : 0, e.copyRadius[0], e.copyRadius[1], e.copyRadius[2], e.copyRadius[3],
                e.copyRadius[4], e.copyRadius[5]);
  return text;
}

void ShowScenes() {
  std::unique_ptr<LwoModel> model = SetUpShow();
  if (!model) return;
  g_modelRadius = 0.0f;
  for (const MeshFace& face : model->faces) {
    for (const Point3& p : face.positions) {
      g_modelRadius = std::max(g_modelRadius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
  }

  // One run from t = 0 at the show's 60 frames a clock value; the clock and
  // the tick count move only between frames, as in the main loop (the tick
  // count at 60 frames a second, so the FPS line says 60 from second 1 on).
  // The frames: a slide fading (1 in at second 1 and out, off screen, at 5;
  // 2 in at 6; 3 in at 7 and out, off screen, at 11), the banner (second 5),
  // every model copy at a size
  // a viewer sees (the near ones at seconds 1, 3, 8 and 12, the far ones
  // small), the FPS line (in all), the end picture (14).
  struct Shot {
    int second, frame;
  };
  const Shot shots[] = {{1, 30}, {3, 10}, {5, 22}, {6, 30}, {7, 30}, {8, 50}, {11, 15}, {12, 40}, {14, 5}};
  constexpr int kFramesPerSecond = 60;
  std::string manifest;
  std::size_t next = 0;
  for (int t = 0; t <= 14 && next < std::size(shots); ++t) {
    g_showSeconds = static_cast<float>(t);
    for (int f = 0; f < kFramesPerSecond; ++f) {
      g_ticks = static_cast<std::uint32_t>(t * 1000 + f * 1000 / kFramesPerSecond);
      const bool shot = next < std::size(shots) && shots[next].second == t && shots[next].frame == f;
      const FrameEffects effects = shot ? EffectsOf(g_showSeconds) : FrameEffects{};
      RenderFrame();
      if (shot) {
        const std::string name = "show_" + std::to_string(t) + "_" + std::to_string(f);
        Save(name);
        manifest += name + " " + Describe(effects) + "\n";
        ++next;
      }
    }
  }
  TearDownShow();
  const std::string path = g_outDir + "/show_manifest.txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return Fail("cannot write " + path);
  std::fputs(manifest.c_str(), out);
  std::fclose(out);
}

// The cost of the show's frame at the current size: `frames` frames of the
// show from t = 0 (60 a clock value, the clock wrapping after 14), each drawn
// and read back (which waits until the GL has drawn it), timed one by one;
// the first clock value is left out as a warm-up. Prints the median and the
// mean in milliseconds, and the median of the calls alone (RenderFrame's
// return, before the read).
double NowMs();

void BenchFrames(int frames) {
  std::unique_ptr<LwoModel> model = SetUpShow();
  if (!model) return;
  std::vector<double> costs;
  std::vector<double> calls;  // the calls alone, before the read
  for (int i = 0; i < frames + 60; ++i) {
    g_showSeconds = static_cast<float>((i / 60) % 15);
    g_ticks = static_cast<std::uint32_t>(i * 16);
    const double start = NowMs();
    RenderFrame();
    const double called = NowMs();
    // Reading a pixel back waits until the frame is drawn, in the browser's
    // GPU process too (where glFinish does not wait).
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (i >= 60) {
      costs.push_back(NowMs() - start);
      calls.push_back(called - start);
    }
  }
  TearDownShow();
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double sum = 0;
  for (double c : costs) sum += c;
  std::printf("gl bench: %dx%d frames %d median %.3f ms mean %.3f ms calls median %.3f ms\n", g_width, g_height,
              frames, median(costs), sum / static_cast<double>(costs.size()), median(calls));
  std::fflush(stdout);
}

// ------------------------------------------------------- display lists ---

// The same drawing twice: `call(list)` either calls the list or makes its
// calls directly (`Draw` below is what the lists hold).
void ClearScene() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<GLdouble>(g_width) / g_height, 0.1f, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

const GLfloat kLineEnd[3] = {0.6f, 0.9f, 0.0f};

void Piece(int which) {  // one piece, moving the origin on by its width
  switch (which) {
    case 0:
      glColor3f(1.0f, 0.3f, 0.2f);
      glBegin(GL_TRIANGLES);
      glVertex3f(0.0f, 0.0f, 0.0f);
      glVertex3f(0.8f, 0.0f, 0.0f);
      glColor3ub(40, 250, 90);
      glVertex3f(0.4f, 1.2f, 0.0f);
      glEnd();
      break;
    case 1:
      glBegin(GL_QUAD_STRIP);
      glColor4f(0.2f, 0.4f, 1.0f, 1.0f);
      glVertex3f(0.0f, 0.0f, 0.0f);
      glVertex3f(0.0f, 1.0f, 0.0f);
      glColor4f(1.0f, 1.0f, 0.2f, 1.0f);
      glVertex3f(0.7f, 0.2f, 0.0f);
      glVertex3f(0.7f, 0.8f, 0.0f);
      glEnd();
      break;
    default:
      glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
      glScalef(0.8f, 1.3f, 1.0f);
      glColor3f(0.9f, 0.9f, 0.9f);
      glBegin(GL_LINES);
      glVertex3f(0.0f, 0.0f, 0.0f);
      glVertex3fv(kLineEnd);
      glEnd();
      glScalef(1.25f, 1.0f / 1.3f, 1.0f);
      glRotatef(-30.0f, 0.0f, 0.0f, 1.0f);
      break;
  }
  glTranslatef(0.9f, 0.0f, 0.0f);
}

void ListScene(bool compiled) {
  ClearScene();
  glTranslatef(-3.4f, -0.6f, -8.0f);
  const char row[] = {0, 1, 2, 1, 0, 2, 2, 1};
  if (compiled) {
    // Lists 0..2 of a base hold the pieces; one more list calls a row of
    // them through glCallLists and nests another list; the base is changed
    // inside a push/pop round the call.
    const GLuint base = glGenLists(4);
    if (base == 0 || !glIsList(base)) return Fail("glGenLists");
    for (int i = 0; i < 3; ++i) {
      glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
      Piece(i);
      glEndList();
    }
    glNewList(base + 3, GL_COMPILE);
    glCallLists(static_cast<GLsizei>(sizeof row), GL_UNSIGNED_BYTE, row);
    glTranslatef(-0.9f * static_cast<float>(sizeof row), 1.4f, 0.0f);
    glCallList(base + 1);
    glCallList(base);
    glEndList();
    glListBase(base);
    glPushAttrib(GL_LIST_BIT);
    glListBase(base + 100);  // restored by the pop
    glPopAttrib();
    glCallList(base + 3);
    glDeleteLists(base, 4);
    if (glIsList(base)) Fail("glDeleteLists");
  } else {
    for (char piece : row) Piece(piece);
    glTranslatef(-0.9f * static_cast<float>(sizeof row), 1.4f, 0.0f);
    Piece(1);
    Piece(0);
  }
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) Fail("GL error " + std::to_string(error) + " in the list scene");
  Save(compiled ? "lists_compiled" : "lists_direct");
}

// ---------------------------------------------------------- primitives ---

void PrimitiveScenes() {
  ClearScene();
  glTranslatef(0.0f, 0.0f, -6.0f);
  // A quad strip of three quads and an unpaired last vertex, colours per pair.
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 3; ++i) {
    glColor3f(0.25f * static_cast<float>(i), 1.0f - 0.3f * static_cast<float>(i), 0.5f);
    glVertex3f(-2.5f + static_cast<float>(i), -1.5f, 0.0f);
    glVertex3f(-2.2f + static_cast<float>(i), -0.2f + 0.2f * static_cast<float>(i), 0.0f);
  }
  glVertex3f(2.0f, -1.5f, 0.0f);
  glEnd();
  // A convex polygon of seven corners, one colour per corner.
  glBegin(GL_POLYGON);
  for (int i = 0; i < 7; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 7.0f;
    glColor3f(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), 0.3f);
    glVertex3f(1.3f + 0.9f * std::cos(a), 1.0f + 0.9f * std::sin(a), 0.0f);
  }
  glEnd();
  // Quads with a normal given once and a colour for the first corner only.
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glColor3f(1.0f, 0.5f, 0.0f);
  glVertex3f(-2.4f, 0.4f, 0.0f);
  glVertex3f(-1.4f, 0.4f, 0.0f);
  glVertex3f(-1.4f, 1.6f, 0.0f);
  glVertex3f(-2.4f, 1.6f, 0.0f);
  glEnd();
  // A textured cylinder as the tunnel is drawn (GLU's quad strips).
  const unsigned char white[3] = {250, 250, 250}, blue[3] = {30, 60, 220};
  glEnable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const GLuint stripes = PictureTexture(32, 4, white, blue);
  glBindTexture(GL_TEXTURE_2D, stripes);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_FLAT);
  gluQuadricTexture(q, GL_TRUE);
  glPushMatrix();
  glTranslatef(-0.2f, 0.6f, -1.0f);
  glRotatef(70.0f, 1.0f, 0.3f, 0.0f);
  gluCylinder(q, 0.6, 0.4, 1.2, 12, 3);
  glPopMatrix();
  gluDeleteQuadric(q);
  glDisable(GL_TEXTURE_2D);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) Fail("GL error " + std::to_string(error) + " in the primitive scene");
  Save("primitives");

  // Internal formats 1-4 from other source formats (and a source that
  // already matches), one square each.
  ClearScene();
  glTranslatef(0.0f, 0.0f, -6.0f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const unsigned char orange[3] = {250, 140, 20}, teal[3] = {20, 160, 170};
  const std::vector<unsigned char> rgba = Picture(16, 4, orange, teal, 4);
  const std::vector<unsigned char> rgb = Picture(16, 4, orange, teal, 3);
  struct Case {
    GLint internal;
    GLenum format;
    const std::vector<unsigned char>* texels;
  };
  const Case cases[] = {{1, GL_RGB, &rgb}, {2, GL_RGBA, &rgba}, {3, GL_RGBA, &rgba}, {4, GL_RGB, &rgb},
                        {3, GL_RGB, &rgb}, {GL_LUMINANCE, GL_RGBA, &rgba}};
  int k = 0;
  for (const Case& c : cases) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, c.internal, 16, 16, 0, c.format, GL_UNSIGNED_BYTE, c.texels->data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const float x = -2.7f + 1.8f * static_cast<float>(k % 3);
    const float y = k < 3 ? 0.2f : -1.8f;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x, y, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x + 1.6f, y, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x + 1.6f, y + 1.6f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x, y + 1.6f, 0.0f);
    glEnd();
    glDeleteTextures(1, &name);
    ++k;
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  const GLenum textureError = glGetError();
  if (textureError != GL_NO_ERROR) Fail("GL error " + std::to_string(textureError) + " in the texture scene");
  Save("textures");
}

// Primitives the layer gathers into one draw: a colour given between two of
// them applies to the second only; one with colours of its own among others;
// the last one drawn just before the present's glFlush.
void BatchScene() {
  ClearScene();
  glTranslatef(0.0f, 0.0f, -6.0f);
  auto quad = [](float x, float y) {
    glBegin(GL_QUADS);
    glVertex3f(x, y, 0.0f);
    glVertex3f(x + 1.0f, y, 0.0f);
    glVertex3f(x + 1.0f, y + 1.0f, 0.0f);
    glVertex3f(x, y + 1.0f, 0.0f);
    glEnd();
  };
  glColor3f(1.0f, 0.2f, 0.2f);
  quad(-2.5f, 0.3f);
  glColor3f(0.2f, 1.0f, 0.2f);
  glBegin(GL_TRIANGLES);
  glVertex3f(-1.2f, 0.3f, 0.0f);
  glVertex3f(-0.2f, 0.3f, 0.0f);
  glVertex3f(-0.7f, 1.3f, 0.0f);
  glEnd();
  glBegin(GL_TRIANGLES);
  glColor3f(0.2f, 0.3f, 1.0f);
  glVertex3f(0.2f, 0.3f, 0.0f);
  glColor3f(1.0f, 1.0f, 0.2f);
  glVertex3f(1.2f, 0.3f, 0.0f);
  glVertex3f(0.7f, 1.3f, 0.0f);
  glEnd();
  quad(1.5f, 0.3f);  // in the colour the triangles left
  glColor4f(0.8f, 0.4f, 1.0f, 1.0f);
  quad(-2.5f, -1.5f);
  quad(-1.0f, -1.5f);
  Save("batches");
}

// Lit quads (GL_LIGHT0 as GL starts it: white, from the viewer), their
// normals given as GL lets a caller give them: GL's initial one, one before
// glBegin, one between two primitives, one inside that lasts past glEnd.
void LightingScene() {
  ClearScene();
  glTranslatef(0.0f, 0.0f, -6.0f);
  auto quad = [](float x, float y) {
    glBegin(GL_QUADS);
    glVertex3f(x, y, 0.0f);
    glVertex3f(x + 1.2f, y, 0.0f);
    glVertex3f(x + 1.2f, y + 1.2f, 0.0f);
    glVertex3f(x, y + 1.2f, 0.0f);
    glEnd();
  };
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The normal GL starts with is (0, 0, 1); the show and GLU have given
  // others since, so it is given back here the way a caller's last one is:
  // outside glBegin/glEnd.
  glNormal3f(0.0f, 0.0f, 1.0f);
  quad(-2.6f, 0.3f);
  glNormal3f(0.8f, 0.0f, 0.6f);  // before glBegin
  quad(-1.2f, 0.3f);
  quad(0.2f, 0.3f);  // the same normal, still current
  glNormal3f(0.0f, 0.6f, 0.8f);  // between two primitives of one batch
  quad(1.6f, 0.3f);
  glBegin(GL_TRIANGLES);  // inside, and current after glEnd
  glNormal3f(-0.6f, 0.0f, 0.8f);
  glVertex3f(-2.6f, -1.6f, 0.0f);
  glVertex3f(-1.4f, -1.6f, 0.0f);
  glVertex3f(-2.0f, -0.4f, 0.0f);
  glEnd();
  quad(-1.2f, -1.6f);
  glNormal3f(0.0f, -0.28f, 0.96f);
  glBegin(GL_TRIANGLE_FAN);  // a normal per corner
  glVertex3f(0.8f, -1.0f, 0.0f);
  for (int i = 0; i <= 6; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 6.0f;
    glNormal3f(0.6f * std::cos(a), 0.6f * std::sin(a), 0.8f);
    glVertex3f(0.8f + 0.6f * std::cos(a), -1.0f + 0.6f * std::sin(a), 0.0f);
  }
  glEnd();
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) Fail("GL error " + std::to_string(error) + " in the lighting scene");
  Save("lighting");
}

// The attribute stack round the current colour, normal and texture
// coordinate, and round the list base, nested; lit and textured so that each
// restored value shows.
void AttribScene() {
  ClearScene();
  glTranslatef(0.0f, 0.0f, -6.0f);
  const unsigned char white[3] = {250, 250, 250}, red[3] = {230, 30, 30};
  const GLuint texture = PictureTexture(16, 2, white, red);
  glBindTexture(GL_TEXTURE_2D, texture);
  auto quad = [](float x, float y) {  // no colour, normal or texture coordinate of its own
    glBegin(GL_QUADS);
    glVertex3f(x, y, 0.0f);
    glVertex3f(x + 1.2f, y, 0.0f);
    glVertex3f(x + 1.2f, y + 1.2f, 0.0f);
    glVertex3f(x, y + 1.2f, 0.0f);
    glEnd();
  };
  // Colour and texture coordinate: restored by the pop, then drawn with.
  glEnable(GL_TEXTURE_2D);
  glColor3f(0.3f, 0.9f, 0.4f);
  glTexCoord2f(0.2f, 0.2f);
  glPushAttrib(GL_CURRENT_BIT);
  glColor3f(1.0f, 0.1f, 0.9f);
  glTexCoord2f(0.8f, 0.2f);
  quad(-2.6f, 0.3f);
  glPushAttrib(GL_LIST_BIT);  // nested: pops its own entry only
  glColor3f(0.1f, 0.2f, 1.0f);
  glPopAttrib();
  quad(-1.2f, 0.3f);  // the colour set inside the list bit's push stays
  glPopAttrib();
  quad(0.2f, 0.3f);  // the colour and coordinate from before the push
  glDisable(GL_TEXTURE_2D);
  // The normal, under lighting.
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glNormal3f(0.8f, 0.0f, 0.6f);
  glPushAttrib(GL_CURRENT_BIT);
  glNormal3f(0.0f, 0.0f, 1.0f);
  quad(1.6f, 0.3f);
  glPopAttrib();
  quad(-2.6f, -1.6f);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHTING);
  glColor3f(1.0f, 1.0f, 1.0f);
  glDeleteTextures(1, &texture);
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) Fail("GL error " + std::to_string(error) + " in the attribute scene");
#ifdef __EMSCRIPTEN__
  // A bit the layer does not keep is refused where a caller sees it; the
  // push is still paired with its pop.
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT);
  error = glGetError();
  if (error != GL_INVALID_ENUM) Fail("glPushAttrib(GL_ENABLE_BIT) gave GL error " + std::to_string(error));
  glPopAttrib();
  error = glGetError();
  if (error != GL_NO_ERROR) Fail("the pop of a refused push gave GL error " + std::to_string(error));
#endif
  Save("attributes");
}

void RunScenes() {
  ShowScenes();
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) Fail("GL error " + std::to_string(error) + " in the show's frames");
  ListScene(true);
  ListScene(false);
  PrimitiveScenes();
  BatchScene();
  LightingScene();
  AttribScene();
  std::printf(g_failed ? "gl scenes: FAILED\n" : "gl scenes: done\n");
  std::fflush(stdout);
}

#ifdef __EMSCRIPTEN__
// Straight from the WebGL context, past the layer and the emulation, so that
// what glFlush left is what is read.
EM_JS(void, ReadCanvas, (int width, int height, unsigned char* rgba), {
  const gl = Module.ctx;
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(rgba, rgba + width * height * 4));
});

void ReadFramebuffer(unsigned char* rgba) { ReadCanvas(g_width, g_height, rgba); }
#else
void ReadFramebuffer(unsigned char* rgba) {
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g_width, g_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
#endif

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

#ifdef __EMSCRIPTEN__

// The emulation sets itself up on a context made through emscripten's
// Browser.createContext (as the SDL, GLUT and EGL layers make theirs), of the
// WebGL version the page asks for.
EM_JS(int, MakeContext, (int width, int height), {
  const canvas = document.getElementById('canvas');
  canvas.width = width;
  canvas.height = height;
  Module.canvas = canvas;
  const context = Module.createContext(canvas, true, true, {
    antialias : false, depth : true, stencil : true, alpha : false, preserveDrawingBuffer : true,
    majorVersion : Module.webglVersion || 2, minorVersion : 0
  });
  if (!context) return 0;
  const gl = Module.ctx;
  console.log('gl scenes: ' + gl.getParameter(gl.VERSION));
  return 1;
});

// ?bench=WIDTHxHEIGHT&frames=N asks for the benchmark instead of the scenes.
EM_JS(int, BenchParameter, (int which), {
  const query = new URLSearchParams(location.search);
  const size = (query.get("bench") || "0x0").split("x").map(Number);
  if (!(size[0] > 0 && size[1] > 0)) return 0;
  return which == 0 ? size[0] : which == 1 ? size[1] : Number(query.get("frames") || 240);
});

int main() {
  const bool bench = BenchParameter(0) > 0;
  if (bench) {
    g_width = BenchParameter(0);
    g_height = BenchParameter(1);
  }
  if (!MakeContext(g_width, g_height)) {
    std::printf("gl scenes: FAILED no WebGL context\n");
    return 1;
  }
  if (bench) {
    BenchFrames(BenchParameter(2));
    return 0;
  }
  mkdir("/out", 0777);
  g_outDir = "/out";
  RunScenes();
  return 0;
}

#else

int main(int argc, char** argv) {
  const bool bench = argc == 4 && std::strcmp(argv[1], "--bench") == 0 &&
                     std::sscanf(argv[2], "%dx%d", &g_width, &g_height) == 2;
  if (!bench && argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER | --bench WIDTHxHEIGHT FRAMES\n", argv[0]);
    return 2;
  }
  plat::OffscreenGL gl;
  if (!gl.Create(g_width, g_height) || !gl.MakeCurrent()) {
    std::fprintf(stderr, "gl scenes: no offscreen GL: %s\n", gl.Error().c_str());
    return 1;
  }
  if (bench) {
    BenchFrames(std::atoi(argv[3]));
    return g_failed ? 1 : 0;
  }
  g_outDir = argv[1];
  RunScenes();
  return g_failed ? 1 : 0;
}

#endif
