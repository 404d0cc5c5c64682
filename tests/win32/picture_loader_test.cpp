// The system's picture loader as the picture textures use it: a JPEG written
// here, decoded by OleLoadPicturePath, its natural size read back and drawn
// upright, stretched, into a 32-bit memory bitmap the way the texture loader
// draws it; and what it refuses.
#include <direct.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Near;
using testing_support::Quadrants;
using testing_support::Rgb;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;
using testing_support::WriteJpeg;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// The full path of a file in the working folder, as the texture loader makes
// it: the folder in the system's ANSI code page, to UTF-16.
std::u16string FullPath(const std::string& name) {
  char folder[260] = {};
  const std::uint32_t length = plat::GetCurrentDirectory(sizeof folder, folder);
  const std::string path = std::string(folder, length) + "\\" + name;
  char16_t wide[260] = {};
  if (plat::MultiByteToWideChar(plat::CP_ACP, 0, path.c_str(), -1, wide, 260) == 0) return u"";
  return wide;
}

plat::Result Load(const std::u16string& path, plat::Picture** picture) {
  *picture = reinterpret_cast<plat::Picture*>(1);
  return plat::LoadPicturePath(path.c_str(), nullptr, 0, 0, plat::IID_Picture, picture);
}

// Pixels per inch of 96: HIMETRIC (2540 to the inch) to whole pixels.
int Pixels(std::int32_t himetric) { return static_cast<int>((himetric * 96 + 1270) / 2540); }

// A width x height 32-bit bottom-up bitmap in a memory context, with the
// picture drawn over all of it as the texture loader draws it: from its top
// edge, with a negative source height.
struct Drawn {
  Drawn(plat::Picture* picture, int w, int h) : width(w), height(h) {
    dc = plat::CreateCompatibleDC(plat::GetDC(nullptr));
    plat::BitmapInfo info = {};
    info.header.biSize = sizeof(plat::BitmapInfoHeader);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = plat::BI_RGB;
    bitmap = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return;
    plat::SelectObject(dc, bitmap);
    std::int32_t hmWidth = 0, hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    result = picture->Render(dc, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
  }
  ~Drawn() {
    if (bitmap != nullptr) plat::DeleteObject(bitmap);
    plat::DeleteDC(dc);
  }
  // Red, green, blue of the pixel at (x, y), y from the top; the bitmap's
  // first row in memory is its bottom one.
  std::vector<std::uint8_t> At(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(bits) + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    return {p[2], p[1], p[0]};
  }
  int width, height;
  plat::DeviceContext dc = nullptr;
  plat::GdiHandle bitmap = nullptr;
  void* bits = nullptr;
  plat::Result result = plat::E_FAIL;
};

TEST(PictureLoader, DecodesAJpegWithItsSizeAndDrawsItUprightStretched) {
  TempWorkingDir dir;
  // Wider than high, so sides swapped or a picture turned over both show.
  WriteJpeg("quadrants.jpg", 96, 48, Quadrants(96, 48, kRed, kGreen, kBlue, kWhite));
  plat::Picture* picture = nullptr;
  ASSERT_GE(Load(FullPath("quadrants.jpg"), &picture), 0);
  ASSERT_NE(picture, nullptr);
  std::int32_t width = 0, height = 0;
  EXPECT_GE(picture->get_Width(&width), 0);
  EXPECT_GE(picture->get_Height(&height), 0);
  EXPECT_EQ(Pixels(width), 96) << width << " HIMETRIC";
  EXPECT_EQ(Pixels(height), 48) << height << " HIMETRIC";

  // Stretched onto a taller bitmap than the picture, as a texture of
  // power-of-two sides may be.
  {
    Drawn drawn(picture, 64, 64);
    ASSERT_NE(drawn.bitmap, nullptr);
    ASSERT_GE(drawn.result, 0);
    struct Probe {
      const char* where;
      int x, y;
      Rgb expected;
    };
    const Probe probes[] = {
        {"top left", 12, 12, kRed},
        {"top right", 52, 12, kGreen},
        {"bottom left", 12, 52, kBlue},
        {"bottom right", 52, 52, kWhite},
    };
    for (const Probe& p : probes) {
      const std::vector<std::uint8_t> rgb = drawn.At(p.x, p.y);
      EXPECT_TRUE(Near(rgb.data(), p.expected, 24))
          << p.where << ": " << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    }
  }
  EXPECT_EQ(picture->Release(), 0u);
}

TEST(PictureLoader, FindsAPictureInAFolderWhoseNameIsNotAscii) {
  TempWorkingDir dir;
  // "Données" in the Western ANSI code page, made and entered by the C
  // library's ANSI calls, as the program's own folder would be named.
  const char* folder = "Donn\xe9" "es";
  ASSERT_EQ(_mkdir(folder), 0);
  ASSERT_EQ(_chdir(folder), 0);
  WriteJpeg("red.jpg", 8, 8, [](int, int) { return kRed; });
  plat::Picture* picture = nullptr;
  EXPECT_GE(Load(FullPath("red.jpg"), &picture), 0);
  ASSERT_NE(picture, nullptr);
  picture->Release();
  ASSERT_EQ(_chdir(".."), 0);
}

TEST(PictureLoader, RefusesWhatIsNoPictureAndEveryUrl) {
  TempWorkingDir dir;
  WriteFile("text.jpg", std::string(400, 'x'));
  WriteJpeg("real.jpg", 8, 8, [](int, int) { return kRed; });
  const std::u16string cases[] = {
      FullPath("text.jpg"),
      FullPath("missing.jpg"),
      u"http://127.0.0.1:9/1.jpg",
      u"file://" + FullPath("real.jpg"),
  };
  for (const std::u16string& path : cases) {
    plat::Picture* picture = nullptr;
    EXPECT_LT(Load(path, &picture), 0) << std::string(path.begin(), path.end());
    EXPECT_EQ(picture, nullptr) << std::string(path.begin(), path.end());
  }
}

}  // namespace
