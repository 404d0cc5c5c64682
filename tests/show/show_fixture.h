// show_fixture.h - what the show's GL tests share: the show's state before its
// first frame, the window opener's projection and the real renderer
// initialisation, textures made from texels, and where a point of the scene
// lands in the window, worked out with the matrices the GL documents for each
// call.
//
// Header only (each test program is one file). Needs a current GL context for
// the GL helpers; the projection helpers are plain arithmetic.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display_window.h"
#include "display/renderer_init.h"
#include "platform/scripted/script_audio.h"
#include "show/frame.h"
#include "show/tunnel_scene.h"
#include "tests/support/show_data_fixture.h"
#include "tests/support/test_support.h"

namespace show_testing {

using Rgb = std::array<int, 3>;

inline bool Near(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(actual[c] - expected[c]) > tolerance) return false;
  }
  return true;
}

inline std::string Str(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// The show's own state before its first frame.
inline void ResetShowState() {
  g_showSeconds = 0.0f;
  g_slideAlpha1 = -1.0f;
  g_slideX1 = -2.0f;
  g_slideAlpha2 = -1.0f;
  g_slideX2 = 4.0f;
  g_slideAlpha3 = -1.0f;
  g_slideX3 = 2.0f;
  g_fpsText[0] = '\0';
  g_fpsFrameCount = 0.0f;
  g_fpsLastUpdate = 0.0f;
  g_eyeX = g_eyeY = g_eyeZ = 0.0f;
  g_lookAtZ = -70.0f;
  g_spinAngle = 0.0f;
}

// What the window opener and the renderer initialisation leave for a window
// of width x height: the program's own viewport and projection and its own
// InitRenderer (GL state, font, the tunnel quadric into g_quadric, blending),
// run on stand-in pictures in a folder of its own; the tests then give the
// pictures the textures they need.
inline void SetRendererState(int width, int height) {
  plat::script::ResetAudio();
  ResizeViewport(width, height);
  testing_support::TempWorkingDir dir;
  testing_support::WriteShowPictures();
  ASSERT_EQ(InitRenderer(), 1) << "the renderer's set-up failed on the stand-in pictures";
}

// A width x height texture of the given texels (rows from t = 0 up), sampled
// nearest, so every texel shows as its own colour.
inline GLuint MakeTexture(int width, int height, const std::vector<Rgb>& texels) {
  std::vector<unsigned char> bytes;
  for (const Rgb& c : texels) {
    for (int channel : c) bytes.push_back(static_cast<unsigned char>(channel));
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
  return name;
}

// Writes RGBA rows (from the top) as a binary PPM when PEL_SHOW_FRAMES names a
// folder, for a person to look at.
inline void SaveFrameIfAsked(const std::vector<unsigned char>& rgba, int width, int height, const std::string& name) {
  const char* dir = std::getenv("PEL_SHOW_FRAMES");
  if (dir == nullptr) return;
  const std::string path = std::string(dir) + "/" + name + ".ppm";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::fwrite(&rgba[i], 1, 3, out);
  std::fclose(out);
}

// ------------------------------------------------ where things land ---

struct Vec3 {
  double x, y, z;
};

inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 Normalised(Vec3 a) {
  const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / length, a.y / length, a.z / length};
}

// A 4 x 4 matrix, rows and columns as written in the GL's documentation.
struct Matrix {
  std::array<std::array<double, 4>, 4> m{};

  static Matrix Identity() {
    Matrix r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
  Matrix operator*(const Matrix& o) const {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
      }
    }
    return r;
  }
  std::array<double, 4> Apply(Vec3 p) const {
    std::array<double, 4> r{};
    const double v[4] = {p.x, p.y, p.z, 1};
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 4; ++k) r[i] += m[i][k] * v[k];
    }
    return r;
  }
};

inline Matrix Translation(double x, double y, double z) {
  Matrix r = Matrix::Identity();
  r.m[0][3] = x;
  r.m[1][3] = y;
  r.m[2][3] = z;
  return r;
}

inline Matrix Scaling(double x, double y, double z) {
  Matrix r = Matrix::Identity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// A turn of `degrees` about the axis, counter-clockwise seen from its tip.
inline Matrix Rotation(double degrees, Vec3 axis) {
  const Vec3 a = Normalised(axis);
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  Matrix r = Matrix::Identity();
  r.m[0] = {a.x * a.x * t + c, a.x * a.y * t - a.z * s, a.x * a.z * t + a.y * s, 0};
  r.m[1] = {a.y * a.x * t + a.z * s, a.y * a.y * t + c, a.y * a.z * t - a.x * s, 0};
  r.m[2] = {a.z * a.x * t - a.y * s, a.z * a.y * t + a.x * s, a.z * a.z * t + c, 0};
  return r;
}

inline Matrix Perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
  const double f = 1.0 / std::tan(fovyDegrees * 3.14159265358979323846 / 360.0);
  Matrix r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  r.m[2][2] = (zFar + zNear) / (zNear - zFar);
  r.m[2][3] = 2 * zFar * zNear / (zNear - zFar);
  r.m[3][2] = -1;
  return r;
}

inline Matrix LookAt(Vec3 eye, Vec3 centre, Vec3 up) {
  const Vec3 f = Normalised(Sub(centre, eye));
  const Vec3 s = Normalised(Cross(f, up));
  const Vec3 u = Cross(s, f);
  Matrix r = Matrix::Identity();
  r.m[0] = {s.x, s.y, s.z, 0};
  r.m[1] = {u.x, u.y, u.z, 0};
  r.m[2] = {-f.x, -f.y, -f.z, 0};
  return r * Translation(-eye.x, -eye.y, -eye.z);
}

// The show's camera as its globals stand.
inline Matrix ShowCamera() {
  return LookAt({g_eyeX, g_eyeY, g_eyeZ}, {0, 0, g_lookAtZ}, {0, 1, 0});
}

// A point in the window: x from the left, y from the top, in pixels; `inFront`
// is false for a point behind the eye.
struct WindowPoint {
  double x, y;
  bool inFront;
};

// Maps model-view coordinates to the window of the show's projection.
struct WindowMap {
  int width, height;
  WindowPoint operator()(const Matrix& modelView, Vec3 p) const {
    const Matrix projection = Perspective(45.0, static_cast<double>(width) / height, 0.1, 100.0);
    const std::array<double, 4> clip = (projection * modelView).Apply(p);
    const double x = clip[0] / clip[3], y = clip[1] / clip[3];
    return {(x + 1) / 2 * width, (1 - (y + 1) / 2) * height, clip[3] > 0};
  }
};

}  // namespace show_testing
