// The picture loader with pictures whose few bytes claim many pixels: one
// decoded in full at loading (its file holds a marker after the picture data)
// whose data ends long before its rows, or a many-scan one whose whole-image
// buffers would take more than its file can pay for, is refused instead of
// costing what it claims; cut short but cheap, or whole, it loads as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::EncodeJpeg;
using testing_support::Rgb;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;

constexpr unsigned kWidth = 640;  // of every picture here

// `jpeg` with a comment marker before its end marker (so nothing after the
// picture data may be taken on trust, and it is decoded in full at loading),
// the picture data cut to `keep` of itself, and a frame header claiming
// `height` rows.
std::string Damaged(std::string jpeg, double keep, unsigned height) {
  const std::size_t sos = jpeg.find("\xFF\xDA");
  const std::size_t data = sos + 2 + ((static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]));
  const std::size_t end = jpeg.size() - 2;  // the end marker
  const std::size_t kept = data + static_cast<std::size_t>((end - data) * keep);
  return testing_support::WithClaimedSize(jpeg.substr(0, kept) + std::string("\xFF\xFE\x00\x04hi", 6) + jpeg.substr(end),
                                          kWidth, height);
}

TEST(PictureLoaderCutShort, PicturesClaimingMoreThanTheirDataAreRefusedWhenCostly) {
  TempWorkingDir dir;
  const auto busy = [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13), 99};
  };
  const std::string jpeg = EncodeJpeg(kWidth, 48, busy);
  const std::string progressive = EncodeJpeg(kWidth, 48, busy, testing_support::JpegKind::Progressive);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"whole, with a marker after its data", Damaged(jpeg, 1.0, 48), true},
      {"cut short, cheap", Damaged(jpeg, 0.5, 48), true},
      {"claiming 56065 rows, 143 MB decoded, from a few kilobytes", Damaged(jpeg, 1.0, 56065), false},
      {"progressive, whole", progressive, true},
      {"progressive, claiming 20704 rows from a few kilobytes", Damaged(progressive, 1.0, 20704), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("p.jpg", c.bytes);
    plat::Picture* picture = nullptr;
    const std::u16string path = u"p.jpg";
    const plat::Result result = plat::LoadPicturePath(path.c_str(), nullptr, 0, 0, plat::IID_Picture, &picture);
    EXPECT_EQ(result >= 0, c.loads) << result;
    EXPECT_EQ(picture != nullptr, c.loads);
    if (picture == nullptr) continue;
    // 640 x 48 pixels at 96 to the inch, in hundredths of a millimetre.
    std::int32_t width = 0, height = 0;
    EXPECT_GE(picture->get_Width(&width), 0);
    EXPECT_GE(picture->get_Height(&height), 0);
    EXPECT_EQ(width, 16933);
    EXPECT_EQ(height, 1270);
    picture->Release();
  }
}

}  // namespace
