/*
 * Writes seven solid JPEGs through WriteSolidJpeg. The closest two colours, end.jpg and 2.jpg,
 * differ by 20 in green and blue, beyond Near's default tolerance of 12.
 */
#include "tests/support/show_data_fixture.h"

#include "tests/support/jpeg_fixture.h"

namespace testing_support {

void WriteShowPictures() {
  WriteSolidJpeg("data/kafelki.jpg", 64, 64, {200, 120, 40});
  WriteSolidJpeg("data/end.jpg", 64, 64, {40, 200, 60});
  WriteSolidJpeg("data/a.jpg", 64, 64, {200, 40, 200});
  WriteSolidJpeg("data/1.jpg", 64, 64, {220, 40, 40});
  WriteSolidJpeg("data/2.jpg", 64, 64, {40, 220, 40});
  WriteSolidJpeg("data/3.jpg", 64, 64, {40, 40, 220});
  WriteSolidJpeg("data/redmetal.jpg", 64, 64, {180, 20, 20});
}

}  // namespace testing_support
