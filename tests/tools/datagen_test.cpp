// datagen_test.cpp - the show's generated data: every file is written, the
// pictures decode at their sizes and suit the way the show blends them, the
// module opens as about sixteen seconds of unclipped music, and the output is
// the same on every run.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/lwo_model.h"
#include "tests/support/test_support.h"
#include "tools/datagen/datagen.h"
#include "tools/lwo_writer/show_model.h"

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned char At(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
  float Luma(int x, int y) const {
    return 0.299f * At(x, y, 0) + 0.587f * At(x, y, 1) + 0.114f * At(x, y, 2);
  }
  // Mean luma over a rectangle.
  float MeanLuma(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += Luma(x, y);
    return float(sum / (double(x1 - x0) * (y1 - y0)));
  }
  float MaxLuma() const {
    float m = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) m = std::max(m, Luma(x, y));
    return m;
  }
};

// Decodes with libjpeg; its error exit jumps back here instead of exiting.
struct JumpingError {
  jpeg_error_mgr mgr;
  jmp_buf back;
};

bool DecodeJpeg(const std::string& bytes, Decoded* out) {
  jpeg_decompress_struct cinfo;
  JumpingError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr info) { longjmp(reinterpret_cast<JumpingError*>(info->err)->back, 1); };
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->width = int(cinfo.output_width);
  out->height = int(cinfo.output_height);
  out->rgb.resize(size_t(out->width) * out->height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out->rgb[size_t(cinfo.output_scanline) * out->width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The files the show opens, and the sizes the pictures were made for.
struct ExpectedPicture {
  const char* path;
  int width, height;
};
const ExpectedPicture kPictures[] = {
    {"data/kafelki.jpg", 512, 1024}, {"data/redmetal.jpg", 512, 512}, {"data/a.jpg", 512, 768},
    {"data/1.jpg", 640, 480},        {"data/2.jpg", 640, 480},        {"data/3.jpg", 640, 480},
    {"data/end.jpg", 640, 480},
};
const char* const kOtherFiles[] = {"data/1.lwo", "data/soundtrack.halvo"};

class DatagenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    files_ = new std::map<std::string, std::string>();
    for (const datagen::DataFile& f : datagen::BuildShowData(&error)) (*files_)[f.path] = f.bytes;
    error_ = new std::string(error);
  }
  static void TearDownTestSuite() {
    delete files_;
    delete error_;
  }
  static const std::string& File(const std::string& path) {
    static const std::string none;
    auto it = files_->find(path);
    return it == files_->end() ? none : it->second;
  }
  static Decoded Picture(const std::string& path) {
    Decoded d;
    EXPECT_TRUE(DecodeJpeg(File(path), &d)) << path;
    return d;
  }
  static std::map<std::string, std::string>* files_;
  static std::string* error_;
};

std::map<std::string, std::string>* DatagenTest::files_ = nullptr;
std::string* DatagenTest::error_ = nullptr;

TEST_F(DatagenTest, WritesEveryFileTheShowOpensIntoTheDataFolder) {
  testing_support::TempWorkingDir dir;
  std::string error;
  ASSERT_TRUE(datagen::WriteShowData(dir.Path() + "/out", &error)) << error;
  std::vector<std::string> expected;
  for (const auto& p : kPictures) expected.push_back(p.path);
  for (const char* p : kOtherFiles) expected.push_back(p);
  for (const std::string& path : expected) {
    const std::string bytes = testing_support::ReadFile(dir.Path() + "/out/" + path);
    EXPECT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(bytes, File(path)) << path << " differs from the bytes built in memory";
  }
}

TEST_F(DatagenTest, FailsWhenTheOutputFolderCannotBeMade) {
  testing_support::TempWorkingDir dir;
  testing_support::WriteFile("blocker", "a file where the folder should go");
  std::string error;
  EXPECT_FALSE(datagen::WriteShowData(dir.Path() + "/blocker", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(DatagenTest, EachPictureDecodesAtItsIntendedSize) {
  ASSERT_TRUE(error_->empty()) << *error_;
  for (const ExpectedPicture& p : kPictures) {
    const Decoded d = Picture(p.path);
    EXPECT_EQ(d.width, p.width) << p.path;
    EXPECT_EQ(d.height, p.height) << p.path;
  }
  // The generator's own table says the same.
  ASSERT_EQ(datagen::ShowPictureSizes().size(), std::size(kPictures));
  for (size_t i = 0; i < std::size(kPictures); ++i) {
    EXPECT_STREQ(datagen::ShowPictureSizes()[i].path, kPictures[i].path);
    EXPECT_EQ(datagen::ShowPictureSizes()[i].width, kPictures[i].width);
    EXPECT_EQ(datagen::ShowPictureSizes()[i].height, kPictures[i].height);
  }
}

TEST_F(DatagenTest, AddedPicturesAreBrightShapesOnBlack) {
  // The slides and the banner are added onto the frame: their borders must be
  // black (or they would show as a grey rectangle) and their content bright.
  for (const char* path : {"data/1.jpg", "data/2.jpg", "data/3.jpg", "data/a.jpg"}) {
    const Decoded d = Picture(path);
    ASSERT_GT(d.width, 0) << path;
    const int w = d.width, h = d.height, m = 8;
    EXPECT_LT(d.MeanLuma(0, 0, w, m), 12) << path << " top border";
    EXPECT_LT(d.MeanLuma(0, h - m, w, h), 12) << path << " bottom border";
    EXPECT_LT(d.MeanLuma(0, 0, m, h), 12) << path << " left border";
    EXPECT_LT(d.MeanLuma(w - m, 0, w, h), 12) << path << " right border";
    EXPECT_LT(d.MeanLuma(0, 0, w, h), 60) << path << " is mostly black";
    EXPECT_GT(d.MaxLuma(), 200) << path << " has bright content";
  }
}

// What the show puts on screen of a picture `size` units high (or, with the
// 4:3 aspect, wide) at `distance` units from the eye: its view is 45 degrees
// high, so the frame there is 2 d tan(22.5 degrees) high.
double SeenFraction(double size, double distance, double aspect = 1.0) {
  return std::min(1.0, 2 * distance * 0.41421356 * aspect / size);
}

// Rows (from the top) of the middle part of a side of `pixels`.
std::pair<int, int> SeenRows(int pixels, double fraction) {
  return {static_cast<int>(std::ceil(pixels * (1 - fraction) / 2)),
          static_cast<int>(std::floor(pixels * (1 + fraction) / 2))};
}

// Rows whose bright pixels (luma over 120) number at least `atLeast`: shapes
// rather than the odd star.
std::vector<int> RowsOfShapes(const Decoded& d, int atLeast) {
  std::vector<int> rows;
  for (int y = 0; y < d.height; ++y) {
    int bright = 0;
    for (int x = 0; x < d.width; ++x) bright += d.Luma(x, y) > 120;
    if (bright >= atLeast) rows.push_back(y);
  }
  return rows;
}

// The banner (20 x 30 units at 20 from the eye) shows only its middle rows:
// its shapes (portal, title, floor) lie inside them, clear of their edges,
// and fill most of them; above and below there is nothing but a few stars.
TEST_F(DatagenTest, BannerKeepsItsShapesInsideTheRowsSeenAtTwentyUnits) {
  const Decoded d = Picture("data/a.jpg");
  ASSERT_GT(d.width, 0);
  const auto [first, last] = SeenRows(d.height, SeenFraction(30, 20));
  ASSERT_EQ(first, 172);  // the picture is 768 rows: 172 to 596 are seen
  const std::vector<int> rows = RowsOfShapes(d, 12);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), first + 4) << "a shape is cut at the top of the band";
  EXPECT_LE(rows.back(), last - 4) << "a shape is cut at the bottom of the band";
  EXPECT_GE(rows.back() - rows.front(), (last - first) * 8 / 10) << "the band is not filled";
}

// Slide 2 (10.8 x 8.4 units at 5 from the eye) shows the middle half of its
// rows and about half its width at a time, as it passes: nothing lies outside
// those rows, and what it shows comes in blocks each narrower than that window.
TEST_F(DatagenTest, SlideTwoIsLaidOutForTheBandAndTheHalfWidthSeenAtFiveUnits) {
  const Decoded d = Picture("data/2.jpg");
  ASSERT_GT(d.width, 0);
  const auto [first, last] = SeenRows(d.height, SeenFraction(8.4, 5));
  const double window = d.width * SeenFraction(10.8, 5, 4.0 / 3.0);
  ASSERT_NEAR(window, 327, 1);
  float outside = 0;
  for (int y = 0; y < d.height; ++y) {
    if (y >= first && y <= last) continue;
    for (int x = 0; x < d.width; ++x) outside = std::max(outside, d.Luma(x, y));
  }
  EXPECT_LT(outside, 40) << "content outside the rows seen";

  // Columns with content, in blocks parted by at least 12 empty columns.
  std::vector<std::pair<int, int>> blocks;
  int gap = 1000;
  for (int x = 0; x < d.width; ++x) {
    float column = 0;
    for (int y = first; y <= last; ++y) column = std::max(column, d.Luma(x, y));
    if (column <= 100) {
      ++gap;
      continue;
    }
    if (gap >= 12) blocks.push_back({x, x});
    blocks.back().second = x;
    gap = 0;
  }
  ASSERT_GE(blocks.size(), 2u) << "the text is not laid out across the slide";
  for (const auto& [from, to] : blocks) EXPECT_LT(to - from + 1, window * 0.8) << "block " << from << "-" << to;
}

TEST_F(DatagenTest, TunnelTilesAreMidDarkAndWrapAroundWithoutASeam) {
  const Decoded d = Picture("data/kafelki.jpg");
  ASSERT_GT(d.width, 0);
  const float mean = d.MeanLuma(0, 0, d.width, d.height);
  EXPECT_GT(mean, 30);
  EXPECT_LT(mean, 110);
  // The texture is wrapped once around the tunnel: its last column meets its
  // first. The step across that edge must look like a step between two
  // neighbouring columns, not like a cut.
  auto columnStep = [&](int a, int b) {
    double sum = 0;
    for (int y = 0; y < d.height; ++y) sum += std::fabs(d.Luma(a, y) - d.Luma(b, y));
    return sum / d.height;
  };
  double typical = 0;
  for (int x = 1; x < d.width; ++x) typical += columnStep(x - 1, x);
  typical /= d.width - 1;
  EXPECT_LT(columnStep(d.width - 1, 0), typical * 2.5 + 2);
}

TEST_F(DatagenTest, EndPictureIsOpaque) {
  // Drawn without blending: dark corners would be black bars on screen, but
  // a mostly black picture would look like no picture at all.
  const Decoded d = Picture("data/end.jpg");
  ASSERT_GT(d.width, 0);
  EXPECT_GT(d.MeanLuma(0, 0, d.width, d.height), 30);
  EXPECT_GT(d.MaxLuma(), 200);
}

TEST_F(DatagenTest, ModelIsAnLwo2File) {
  const std::string& lwo = File("data/1.lwo");
  ASSERT_GE(lwo.size(), 12u);
  EXPECT_EQ(lwo.substr(0, 4), "FORM");
  const uint32_t formLength = (uint32_t(uint8_t(lwo[4])) << 24) | (uint32_t(uint8_t(lwo[5])) << 16) |
                              (uint32_t(uint8_t(lwo[6])) << 8) | uint32_t(uint8_t(lwo[7]));
  EXPECT_EQ(formLength + 8, lwo.size());
  EXPECT_EQ(lwo.substr(8, 4), "LWO2");
}

// The show draws the gem unlit, so only its texture can tell its facets
// apart. Loaded as the show loads it, every face's texture coordinates lie
// inside one square of the texture's grid, clear of its border (so no
// neighbouring square's colour reaches the face), and faces that meet along
// an edge but belong to different facets (different squares) are drawn in
// clearly different colours.
TEST_F(DatagenTest, GemFacetsAreToldApartByTheirTexture) {
  testing_support::TempWorkingDir dir;
  testing_support::WriteFile("gem.lwo", File("data/1.lwo"));
  LwoModel model("gem.lwo");
  ASSERT_GT(model.faces.size(), 40u);
  const Decoded texture = Picture("data/redmetal.jpg");
  ASSERT_EQ(texture.width, 512);
  const double cell = 512.0 / kGemCells;

  struct Seen {
    int cellX, cellY;
    float r, g, b;
  };
  std::vector<Seen> seen;
  for (const MeshFace& face : model.faces) {
    ASSERT_EQ(face.texCoords.size(), face.positions.size());
    // The texture's rows come top first, as the show's JPEG loader gives them,
    // and the model's v is already turned to match.
    double sumX = 0, sumY = 0;
    int cx = -1, cy = -1;
    for (const TexCoord& t : face.texCoords) {
      const double x = t.u * 512.0, y = t.v * 512.0;
      sumX += x;
      sumY += y;
      const int fx = static_cast<int>(x / cell), fy = static_cast<int>(y / cell);
      if (cx < 0) cx = fx, cy = fy;
      EXPECT_EQ(fx, cx);
      EXPECT_EQ(fy, cy);
      EXPECT_GE(std::min(x - fx * cell, (fx + 1) * cell - x), 4.0) << "too near the square's side";
      EXPECT_GE(std::min(y - fy * cell, (fy + 1) * cell - y), 4.0) << "too near the square's side";
    }
    const int mx = static_cast<int>(sumX / face.texCoords.size());
    const int my = static_cast<int>(sumY / face.texCoords.size());
    Seen s{cx, cy, 0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        s.r += texture.At(mx + dx, my + dy, 0) / 25.0f;
        s.g += texture.At(mx + dx, my + dy, 1) / 25.0f;
        s.b += texture.At(mx + dx, my + dy, 2) / 25.0f;
      }
    }
    seen.push_back(s);
  }

  auto same = [](const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  int pairs = 0;
  float closest = 1e9f;
  for (std::size_t i = 0; i < model.faces.size(); ++i) {
    for (std::size_t j = i + 1; j < model.faces.size(); ++j) {
      int shared = 0;
      for (const Point3& a : model.faces[i].positions) {
        for (const Point3& b : model.faces[j].positions) shared += same(a, b);
      }
      if (shared < 2 || (seen[i].cellX == seen[j].cellX && seen[i].cellY == seen[j].cellY)) continue;
      ++pairs;
      const float difference = std::fabs(seen[i].r - seen[j].r) + std::fabs(seen[i].g - seen[j].g) +
                               std::fabs(seen[i].b - seen[j].b);
      closest = std::min(closest, difference);
    }
  }
  EXPECT_GT(pairs, 100);
  EXPECT_GT(closest, 12.0f) << "two neighbouring facets look alike";
}

TEST_F(DatagenTest, SoundtrackIsAboutSixteenSecondsOfUnclippedFourChannelMusic) {
  const std::string& mod = File("data/soundtrack.halvo");
  ASSERT_FALSE(mod.empty());
  openmpt_module* m = openmpt_module_create_from_memory2(mod.data(), mod.size(), nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  const double seconds = openmpt_module_get_duration_seconds(m);
  EXPECT_GE(seconds, 15.0);
  EXPECT_LE(seconds, 18.0);
  EXPECT_EQ(openmpt_module_get_num_channels(m), 4);
  EXPECT_GE(openmpt_module_get_num_samples(m), 5);
  const char* type = openmpt_module_get_metadata(m, "type");
  EXPECT_STREQ(type, "mod");
  openmpt_free_string(type);

  // Render it all: every second carries sound, nothing clips, and it ends.
  const int rate = 48000;
  std::vector<float> buffer(2 * 4800);
  std::vector<double> secondPeak;
  double peak = 0, sumSquares = 0;
  size_t frames = 0;
  for (;;) {
    const size_t n = openmpt_module_read_interleaved_float_stereo(m, rate, 4800, buffer.data());
    if (n == 0) break;
    for (size_t i = 0; i < 2 * n; ++i) {
      const size_t second = (frames + i / 2) / rate;
      if (secondPeak.size() <= second) secondPeak.resize(second + 1, 0.0);
      const double v = std::fabs(buffer[i]);
      secondPeak[second] = std::max(secondPeak[second], v);
      peak = std::max(peak, v);
      sumSquares += double(buffer[i]) * buffer[i];
    }
    frames += n;
    ASSERT_LT(frames, size_t(rate) * 30) << "the song does not end";
  }
  openmpt_module_destroy(m);
  EXPECT_LT(peak, 0.99);
  const double rms = std::sqrt(sumSquares / (2.0 * frames));
  EXPECT_GT(rms, 0.05);
  EXPECT_LT(rms, 0.4);
  // The whole seconds before the ring-out all carry sound.
  for (size_t s = 0; s + 1 < size_t(seconds) && s < secondPeak.size(); ++s)
    EXPECT_GT(secondPeak[s], 0.05) << "second " << s;
}

TEST_F(DatagenTest, TwoRunsGiveTheSameBytes) {
  std::string error;
  const std::vector<datagen::DataFile> again = datagen::BuildShowData(&error);
  ASSERT_EQ(again.size(), files_->size());
  for (const datagen::DataFile& f : again) {
    EXPECT_EQ(f.bytes, File(f.path)) << f.path;
  }
}

}  // namespace
