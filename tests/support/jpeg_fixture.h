// jpeg_fixture.h - JPEG files for tests, encoded with libjpeg from pixels made
// by the test itself, so no picture is ever checked in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
  std::uint8_t r, g, b;
};

enum class JpegKind {
  Colour,            // YCbCr, no chroma subsampling
  ColourSubsampled,  // YCbCr, chroma at half size both ways (4:2:0)
  Progressive,       // YCbCr, progressive scans
  Grayscale,         // one component: the mean of r, g and b
  Cmyk,              // four components, Adobe-style inverted, as libjpeg writes them
};

// The encoded file of a width x height picture whose pixel (x, y), y from the
// top, is `pixel(x, y)`.
std::string EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                       JpegKind kind = JpegKind::Colour, int quality = 95);

// `jpeg` (baseline or progressive) with its frame header claiming `width` x
// `height` pixels; its data stays that of the picture it was made from.
std::string WithClaimedSize(std::string jpeg, unsigned width, unsigned height);

// Writes it to `path`, making folders as needed.
void WriteJpeg(const std::string& path, int width, int height, const std::function<Rgb(int x, int y)>& pixel,
               JpegKind kind = JpegKind::Colour, int quality = 95);

// A picture of one colour.
void WriteSolidJpeg(const std::string& path, int width, int height, Rgb colour);

// Four quadrants: top-left, top-right, bottom-left, bottom-right.
std::function<Rgb(int, int)> Quadrants(int width, int height, Rgb topLeft, Rgb topRight, Rgb bottomLeft,
                                       Rgb bottomRight);

// Within `tolerance` per channel (JPEG is lossy).
bool Near(const std::uint8_t* rgb, Rgb expected, int tolerance = 12);

}  // namespace testing_support
