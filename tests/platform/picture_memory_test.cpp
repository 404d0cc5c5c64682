// The memory the picture loader holds at its peak, from loading a picture to
// releasing it after one rendering, stays within the budget of 16 bytes a
// byte of the file and 16 MiB, in every format: for pictures as they are
// made, and for small files whose headers claim far more pixels than their
// data holds, which are refused before their pixels are made. Measured by
// counting every heap block (allocation_meter); each case's peak is printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tests/platform/picture_files.h"
#include "tests/support/allocation/allocation_meter.h"

namespace {

using namespace picture_files;

std::size_t Budget(std::size_t fileBytes) { return 16 * fileBytes + (std::size_t{16} << 20); }

// A 640 x 480 picture with detail everywhere, as a photograph has.
Rgb Busy(int x, int y) {
  const std::uint32_t h = static_cast<std::uint32_t>(x * 73856093u) ^ static_cast<std::uint32_t>(y * 19349663u);
  return Rgb{static_cast<std::uint8_t>(x / 3 + (h & 15)), static_cast<std::uint8_t>(y / 2 + ((h >> 4) & 15)),
             static_cast<std::uint8_t>((x + y) / 5 + ((h >> 8) & 31))};
}

// Loads, renders onto a 512 x 512 bitmap (the caller's, made before the
// count starts), releases; whether it loaded, and the peak.
bool LoadAndRender(std::size_t* peak) {
  plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
  plat::BitmapInfo info = {};
  info.header.biSize = sizeof(plat::BitmapInfoHeader);
  info.header.biWidth = 512;
  info.header.biHeight = 512;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  info.header.biCompression = plat::BI_RGB;
  plat::GdiHandle bitmap = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
  plat::SelectObject(dc, bitmap);
  allocation_meter::Start();
  plat::Picture* picture = nullptr;
  bool drawn = false;
  if (plat::LoadPicturePath(u"picture.jpg", nullptr, 0, 0, plat::IID_Picture, &picture) >= 0) {
    std::int32_t width = 0, height = 0;
    picture->get_Width(&width);
    picture->get_Height(&height);
    drawn = picture->Render(dc, 0, 0, 512, 512, 0, height, width, -height, nullptr) >= 0;
    picture->Release();
  }
  *peak = allocation_meter::Peak();
  plat::DeleteObject(bitmap);
  plat::DeleteDC(dc);
  return drawn;
}

TEST(PictureMemory, EveryFormatStaysWithinItsBudget) {
  if (!allocation_meter::Counting()) GTEST_SKIP() << "allocations are not counted in this build";
  testing_support::TempWorkingDir dir;
  const Pixel busy = Busy;
  const auto made = [&](const std::string& arguments, const std::string& output) {
    testing_support::WriteFile("in.ppm", Ppm(busy, 640, 480));
    const std::string command = "convert in.ppm " + arguments + " " + output + " 2>convert.log";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::size_t colon = output.find(':');
    return testing_support::ReadFile(colon == std::string::npos ? output : output.substr(colon + 1));
  };
  const std::string png = made("", "PNG24:out.png");
  const std::string gif = made("", "out.gif");
  const std::string bmp = made("", "BMP3:out.bmp");
  const std::string rle = made("-colors 200 -type palette -compress RLE", "BMP3:out.bmp");
  const std::string ico = made("-resize 256x256!", "out.ico");
  const std::string jpeg = testing_support::EncodeJpeg(640, 480, busy);
  // A wide gray JPEG with a comment after its picture data, so decoded in full
  // on loading: 11.8 MB of rows from a few kilobytes.
  std::string wideJpeg = testing_support::EncodeJpeg(3840, 768, [](int x, int) {
    return Rgb{static_cast<std::uint8_t>(x / 16), static_cast<std::uint8_t>(x / 16), static_cast<std::uint8_t>(x / 16)};
  }, testing_support::JpegKind::Grayscale, 50);
  wideJpeg.insert(wideJpeg.size() - 2, std::string("\xFF\xFE\x00\x04hi", 6));
  const std::string smallPng = Convert(Reference, "", "PNG24:out.png");
  const std::string smallGif = Convert(Reference, "", "out.gif");
  const std::string smallRle = WriteBmp(Reference, BmpForm::Rle8);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"JPEG 640 x 480", jpeg, true},
      {"JPEG 3840 x 768 decoded in full on loading", wideJpeg, true},
      {"PNG 640 x 480", png, true},
      {"GIF 640 x 480", gif, true},
      {"BMP 640 x 480, 24 bits", bmp, true},
      {"BMP 640 x 480, 8 bits run-length coded", rle, true},
      {"ICO 256 x 256", ico, true},
      {"ICO holding a PNG of 640 x 480", WriteIco({{0, 0, 32, png}}), true},
      {"PNG claiming 60000 x 60000", PngClaiming(smallPng, 60000, 60000), false},
      {"PNG claiming 1800 x 1800", PngClaiming(smallPng, 1800, 1800), false},
      {"GIF claiming 60000 x 60000", GifClaiming(smallGif, 60000, 60000), false},
      {"GIF claiming 1800 x 1800", GifClaiming(smallGif, 1800, 1800), false},
      {"BMP claiming 60000 x 60000", BmpClaiming(smallRle, 60000, 60000), false},
      {"BMP run-length coded claiming 1900 x 1900", BmpClaiming(smallRle, 1900, 1900), true},
      {"BMP run-length coded claiming 2040 x 2040", BmpClaiming(smallRle, 2040, 2040), false},
      {"ICO holding a PNG claiming 60000 x 60000", WriteIco({{0, 0, 32, PngClaiming(smallPng, 60000, 60000)}}),
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing_support::WriteFile("picture.jpg", k.bytes);
    std::size_t peak = 0;
    const bool loaded = LoadAndRender(&peak);
    EXPECT_EQ(loaded, k.loads);
    EXPECT_LE(peak, Budget(k.bytes.size())) << k.bytes.size() << "-byte file";
    std::printf("%-45s %8zu bytes: peak %6.2f MiB of a budget of %6.2f MiB (%s)\n", k.name, k.bytes.size(),
                peak / 1048576.0, Budget(k.bytes.size()) / 1048576.0, loaded ? "loaded" : "refused");
  }
}

}  // namespace
