// picture_files.h - picture files for the picture decoder's tests, made by the
// tests: with ImageMagick's convert from a picture the test writes, and by
// the writers of picture_writers.h. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/platform/picture_writers.h"
#include "tests/support/test_support.h"

namespace picture_files {

// convert's output for the picture: `convert in.ppm ARGUMENTS OUTPUT`, where
// OUTPUT (e.g. "PNG24:out.png") names the format. Runs in the current folder.
inline std::string Convert(const Pixel& pixel, const std::string& arguments, const std::string& output) {
  testing_support::WriteFile("in.ppm", Ppm(pixel));
  const std::string command = "convert in.ppm " + arguments + " " + output + " 2>convert.log";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command << " failed (ImageMagick is installed by scripts/install-deps.sh): "
                  << testing_support::ReadFile("convert.log");
    return {};
  }
  const std::size_t colon = output.find(':');
  return testing_support::ReadFile(colon == std::string::npos ? output : output.substr(colon + 1));
}

}  // namespace picture_files
