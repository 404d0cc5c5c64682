// png_writer.cpp - libpng's simplified writing interface: it picks the filters
// and compresses; a failure comes back with libpng's own reason.
#include "tools/capture/png_writer.h"

#include <png.h>

#include <cstdio>

namespace capture {

bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = "cannot write " + path + ": the picture is empty";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const png_int_32 rowBytes = static_cast<png_int_32>(width) * 3;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb, rowBytes, nullptr) == 0) {
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace capture
