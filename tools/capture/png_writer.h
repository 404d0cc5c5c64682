// png_writer.h - writes 8-bit RGB pictures as PNG files, through libpng.
// Writing only; no reading, no other pixel formats.
#pragma once

#include <string>

namespace capture {

// `rgb` holds width * height * 3 bytes, rows from the top down. False with a
// reason in `error` when the file cannot be written.
bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height, std::string* error);

}  // namespace capture
