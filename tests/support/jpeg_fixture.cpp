/*
 * Turns pixels computed by a callback into JPEG bytes in memory with libjpeg, one row at a time.
 * The functions that write files pass through the same encoder, so their pictures differ only in
 * pixels and settings. Other helpers alter the size in an encoded header, supply a four-colour
 * pattern as a callback, and compare decoded pixels within a tolerance.
 */
#include "tests/support/jpeg_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

#include "tests/support/test_support.h"

namespace testing_support {

std::string EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel, JpegKind kind,
                       int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer, but the caller owns it. The pointer and size are
  // final only after jpeg_finish_compress, and destroying the compressor does not free it.
  jpeg_mem_dest(&info, &buffer, &size);

  int components = kind == JpegKind::Grayscale ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so that must be set first. They also reset sampling and
  // quality, so the adjustments below must follow.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // For YCbCr the defaults halve the chroma both ways. Factors of 1 keep every component at full
  // size.
  if (kind != JpegKind::ColourSubsampled) {
    for (int c = 0; c < info.num_components; ++c) {
      info.comp_info[c].h_samp_factor = 1;
      info.comp_info[c].v_samp_factor = 1;
    }
  }
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);

  std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb p = pixel(x, y);
      unsigned char* out = row.data() + static_cast<std::size_t>(x) * components;
      if (components == 1) {
        // Adding 1 rounds the mean to the nearest value: 10, 10 and 12 give 33 / 3 = 11.
        out[0] = static_cast<unsigned char>((p.r + p.g + p.b + 1) / 3);
      } else if (components == 3) {
        out[0] = p.r;
        out[1] = p.g;
        out[2] = p.b;
      } else {
        // Plain CMYK with the largest channel as black, stored inverted.
        int maxChannel = std::max(p.r, std::max(p.g, p.b));
        int k = 255 - maxChannel;
        // Black would divide by zero, so its inks are 0. For (200, 100, 50) the inks are 0, 128
        // and 191 and k is 55, stored as 255, 127, 64 and 200.
        auto ink = [&](int v) { return maxChannel == 0 ? 0 : (255 * (maxChannel - v) + maxChannel / 2) / maxChannel; };
        out[0] = static_cast<unsigned char>(255 - ink(p.r));
        out[1] = static_cast<unsigned char>(255 - ink(p.g));
        out[2] = static_cast<unsigned char>(255 - ink(p.b));
        out[3] = static_cast<unsigned char>(255 - k);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

std::string WithClaimedSize(std::string jpeg, unsigned width, unsigned height) {
  std::size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) sof = jpeg.find("\xFF\xC2");
  // Height and width are the four bytes at offsets 5 to 8 from the marker, so nine bytes must be
  // present.
  if (sof == std::string::npos || sof + 9 > jpeg.size()) throw std::invalid_argument("no frame header");
  // Both fields are 16-bit, high byte first: 300 becomes 01 2C. Bits above the sixteenth are
  // dropped.
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

void WriteJpeg(const std::string& path, int width, int height, const std::function<Rgb(int x, int y)>& pixel,
               JpegKind kind, int quality) {
  WriteFile(path, EncodeJpeg(width, height, pixel, kind, quality));
}

void WriteSolidJpeg(const std::string& path, int width, int height, Rgb colour) {
  WriteJpeg(path, width, height, [colour](int, int) { return colour; });
}

std::function<Rgb(int, int)> Quadrants(int width, int height, Rgb topLeft, Rgb topRight, Rgb bottomLeft,
                                       Rgb bottomRight) {
  return [=](int x, int y) {
    // Integer division gives the middle of an odd size to the right and bottom: at width 5,
    // columns 0 and 1 are left.
    bool left = x < width / 2;
    bool top = y < height / 2;
    return top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
  };
}

bool Near(const std::uint8_t* rgb, Rgb expected, int tolerance) {
  return std::abs(rgb[0] - expected.r) <= tolerance && std::abs(rgb[1] - expected.g) <= tolerance &&
         std::abs(rgb[2] - expected.b) <= tolerance;
}

}  // namespace testing_support
