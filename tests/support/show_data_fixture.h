// show_data_fixture.h - small stand-ins for the show's data folder, written by
// code into the current folder: the six pictures and the model texture as
// solid-colour JPEGs.
#pragma once

#include <string>

namespace testing_support {

// A baseline colour JPEG of one colour.
void WriteSolidJpeg(const std::string& path, int width, int height, unsigned char red, unsigned char green,
                    unsigned char blue);

// "data/kafelki.jpg", "data/end.jpg", "data/a.jpg", "data/1.jpg", "data/2.jpg",
// "data/3.jpg" and "data/redmetal.jpg", each 64 x 64 in its own colour.
void WriteShowPictures();

}  // namespace testing_support
