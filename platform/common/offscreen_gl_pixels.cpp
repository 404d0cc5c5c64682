// offscreen_gl_pixels.cpp - reading an offscreen context's colour buffer back,
// the same for every platform's OffscreenGL (plain GL 1.1).
#include <GL/gl.h>

#include <cstring>

#include "platform/common/offscreen_gl.h"

namespace plat {

std::vector<unsigned char> OffscreenGL::ReadPixels() const {
  std::vector<unsigned char> bottomUp(static_cast<size_t>(width_) * height_ * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<unsigned char> topDown(bottomUp.size());
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    std::memcpy(&topDown[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(height_ - 1 - y) * row], row);
  }
  return topDown;
}

}  // namespace plat
