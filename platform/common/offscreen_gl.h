// offscreen_gl.h - a GL context with no window and no display: EGL on Mesa's
// surfaceless platform, rendering into a pbuffer of a chosen size. Used by the
// tests, the capture tool and the scripted backend. Immediate mode, GLU and
// glReadPixels all work in it.
#pragma once

#include <string>
#include <vector>

namespace plat {

class OffscreenGL {
 public:
  OffscreenGL() = default;
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;

  // Makes a double-buffered-equivalent RGBA8 pbuffer with 16-bit depth and
  // 8-bit stencil; false with a reason in Error() when EGL cannot give one.
  bool Create(int width, int height);
  bool MakeCurrent();
  static void ReleaseCurrent();
  void Destroy();

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Error() const { return error_; }

  // The colour buffer as RGBA rows from the top down.
  std::vector<unsigned char> ReadPixels() const;
  // The colour buffer as RGB rows from the top down, into `rgb` (resized to
  // fit; its memory is reused when it is large enough).
  void ReadRgbPixels(std::vector<unsigned char>* rgb) const;

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace plat
