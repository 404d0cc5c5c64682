// show_data_fixture.h - small stand-ins for the show's data folder, written by
// code into the current folder.
#pragma once

namespace testing_support {

// "data/kafelki.jpg", "data/end.jpg", "data/a.jpg", "data/1.jpg", "data/2.jpg",
// "data/3.jpg" and "data/redmetal.jpg", each 64 x 64 in its own colour.
void WriteShowPictures();

}  // namespace testing_support
