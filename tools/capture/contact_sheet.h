// contact_sheet.h - one picture of the whole show: a grid of small frames,
// one per clock second, each labelled "t = N s", under a title line. Text is
// drawn with FreeType from a face found by fontconfig; without a face the
// sheet is made without text. Pixels only: writing it is png_writer's job.
#pragma once

#include <string>
#include <vector>

namespace capture {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // rows from the top down
};

struct SheetEntry {
  int second = 0;
  RgbImage frame;  // empty when no frame was drawn at that second
};

// Area-averaging reduction (or plain sampling when growing) to the new size.
RgbImage Resize(const RgbImage& image, int width, int height);

// `columns` thumbnails per row, each `thumbWidth` wide at the frames' aspect
// (a portrait frame's as tall as that, and narrower).
// `warning` receives a note when the labels could not be drawn.
RgbImage MakeContactSheet(const std::string& title, const std::vector<SheetEntry>& entries, int columns,
                          int thumbWidth, std::string* warning);

}  // namespace capture
