// offscreen_gl_pixels.cpp - reading an offscreen context's colour buffer back,
// the same for every platform's OffscreenGL (plain GL, with Mesa's pack-invert
// extension where it is there).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "platform/common/offscreen_gl.h"

namespace plat {

namespace {

// Reads the colour buffer in `format` (`channels` bytes a pixel) into `out`
// with rows from the top down: the GL gives the bottom row first, and Mesa's
// pack-invert setting turns that round as it reads; without it the rows are
// swapped afterwards.
void ReadTopDown(int width, int height, GLenum format, int channels, std::vector<unsigned char>* out) {
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  out->resize(row * static_cast<std::size_t>(height));
  static const bool canInvert = [] {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_MESA_pack_invert") != nullptr;
  }();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (canInvert) glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
  glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, out->data());
  if (canInvert) {
    glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    return;
  }
  std::vector<unsigned char> swap(row);
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* top = out->data() + row * static_cast<std::size_t>(y);
    unsigned char* bottom = out->data() + row * static_cast<std::size_t>(height - 1 - y);
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
}

}  // namespace

std::vector<unsigned char> OffscreenGL::ReadPixels() const {
  std::vector<unsigned char> rgba;
  ReadTopDown(width_, height_, GL_RGBA, 4, &rgba);
  return rgba;
}

void OffscreenGL::ReadRgbPixels(std::vector<unsigned char>* rgb) const { ReadTopDown(width_, height_, GL_RGB, 3, rgb); }

}  // namespace plat
