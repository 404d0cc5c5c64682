// The model's JPEG texture: the decoded record, the mipmapped texture, and
// files that must give no texture without ending the process.
#include "assets/jpeg_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::EncodeJpeg;
using testing_support::WithClaimedSize;
using testing_support::JpegKind;
using testing_support::Near;
using testing_support::Rgb;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;
using testing_support::WriteJpeg;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// Rounds the plain mean to the nearest value; the channels are not weighted. Red, green and blue
// each give (255 + 1) / 3 = 85, so in a grayscale picture only white, at 766 / 3 = 255, stands
// apart from the other three.
Rgb Gray(Rgb c) {
  auto v = static_cast<std::uint8_t>((c.r + c.g + c.b + 1) / 3);
  return {v, v, v};
}

// The returned function holds copies of the height and colours, so it may outlive this call. The
// halving is integer division: with height 128, row 63 is the last top row and row 64 the first
// bottom one.
std::function<Rgb(int, int)> TopAndBottom(int height, Rgb top, Rgb bottom) {
  return [=](int, int y) { return y < height / 2 ? top : bottom; };
}

// Lets a test own the record through unique_ptr, which skips the deleter for a null pointer, so a
// refused file needs no special handling.
struct ImageDeleter {
  void operator()(JpegImage* image) const { FreeJpegImage(image); }
};
using Image = std::unique_ptr<JpegImage, ImageDeleter>;

// Files the decoder must refuse; each is written into the working folder.
std::vector<std::pair<std::string, std::string>> DamagedFiles() {
  std::string jpeg = EncodeJpeg(32, 32, [](int x, int) { return x < 16 ? kRed : kBlue; });
  std::string zeroHeight = jpeg;
  // Finds the baseline frame header. Counting from its marker, bytes 2 and 3 hold the length, 4
  // the precision, 5 and 6 the height, and 11 the first component's sampling. The copies share one
  // layout, so this offset serves them all.
  std::size_t sof = zeroHeight.find("\xFF\xC0");
  zeroHeight[sof + 5] = 0;
  zeroHeight[sof + 6] = 0;
  std::string noSampling = jpeg;
  // Zero gives both the horizontal and the vertical factor the value 0, while the format allows 1
  // to 4.
  noSampling[sof + 11] = 0;  // the first component's sampling factors
  return {
      {"empty.jpg", ""},
      {"text.jpg", "GIF89a: not a JPEG"},
      {"start.jpg", jpeg.substr(0, 2)},
      {"header.jpg", jpeg.substr(0, 60)},
      {"zero-height.jpg", zeroHeight},
      {"no-sampling.jpg", noSampling},
  };
}

// ------------------------------------------------------------ the record ---

TEST(ReadJpegImage, AColourPictureOf256By128) {
  // Must come before the files are written, because their names are relative to the working
  // folder.
  TempWorkingDir dir;
  // The colour changes at row 64, a multiple of the 8-pixel JPEG block, so no block mixes red with
  // blue and blurs the rows beside the edge.
  WriteJpeg("c.jpg", 256, 128, TopAndBottom(128, kRed, kBlue), JpegKind::Colour, 100);
  Image image(ReadJpegImage("c.jpg"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->rowBytes, 768);
  EXPECT_EQ(image->width, 256);
  EXPECT_EQ(image->height, 128);
  ASSERT_NE(image->pixels, nullptr);
  // Every row of 768 bytes, the top row first.
  for (int y = 0; y < 128; ++y) {
    // Steps of 51 visit columns 0, 51, 102, 153, 204 and 255, so both the first and the last pixel
    // of each row are checked.
    for (int x = 0; x < 256; x += 51) {
      const unsigned char* p = image->pixels + y * 768 + x * 3;
      ASSERT_TRUE(Near(p, y < 64 ? kRed : kBlue)) << x << ", " << y;
    }
  }
}

TEST(ReadJpegImage, EveryKindOfFileComesOutAsRgbRowsOfThreeBytes) {
  TempWorkingDir dir;
  struct Case {
    JpegKind kind;
    const char* what;
    bool gray;
  };
  const Case cases[] = {
      {JpegKind::Colour, "colour", false},         {JpegKind::ColourSubsampled, "4:2:0", false},
      {JpegKind::Progressive, "progressive", false}, {JpegKind::Grayscale, "grayscale", true},
      {JpegKind::Cmyk, "CMYK", false},
  };
  // Odd sides: rows of 111 bytes, and a last row that a short loop would miss.
  const int width = 37, height = 29;
  for (const Case& k : cases) {
    WriteJpeg("k.jpg", width, height, testing_support::Quadrants(width, height, kRed, kGreen, kBlue, kWhite), k.kind,
              98);
    Image image(ReadJpegImage("k.jpg"));
    ASSERT_NE(image, nullptr) << k.what;
    EXPECT_EQ(image->width, width) << k.what;
    EXPECT_EQ(image->height, height) << k.what;
    EXPECT_EQ(image->rowBytes, width * 3) << k.what;
    // Steps by the record's own rowBytes. The last pixel, (36, 28), starts at 28 * 111 + 36 * 3 =
    // 3216 and ends the 3219 bytes, so padding or a missing row would show up here.
    auto at = [&](int x, int y) { return image->pixels + y * image->rowBytes + x * 3; };
    auto expect = [&](Rgb c) { return k.gray ? Gray(c) : c; };
    // The sample points sit near the corners, far from the quadrant borders, where lossy coding
    // and shared chroma samples blend neighbouring colours.
    EXPECT_TRUE(Near(at(2, 2), expect(kRed), 30)) << k.what;
    EXPECT_TRUE(Near(at(width - 3, 2), expect(kGreen), 30)) << k.what;
    EXPECT_TRUE(Near(at(2, height - 1), expect(kBlue), 30)) << k.what << ": the last row";
    EXPECT_TRUE(Near(at(width - 1, height - 1), expect(kWhite), 30)) << k.what << ": the last pixel";
  }
}

TEST(ReadJpegImage, FilesItCannotDecodeGiveNoImageAndTheProcessGoesOn) {
  TempWorkingDir dir;
  for (const auto& [name, bytes] : DamagedFiles()) {
    WriteFile(name, bytes);
    EXPECT_EQ(ReadJpegImage(name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(ReadJpegImage("missing.jpg"), nullptr);
  // On POSIX systems a folder can often be opened for reading and fails only at the first read, so
  // this takes a different path from the missing name above.
  EXPECT_EQ(ReadJpegImage(dir.Path().c_str()), nullptr) << "a folder";
}

TEST(ReadJpegImage, AFileCutInsideItsPictureDataStillGivesTheWholeImage) {
  TempWorkingDir dir;
  // Busy enough that the picture data, not the tables, fills most of the file.
  std::string jpeg = EncodeJpeg(256, 256, [](int x, int y) {
    // The top 16 rows are plain red and are coded first, so they survive the cut. Below them the
    // casts wrap modulo 256: x = 40 gives 280, stored as 24.
    return y < 16 ? kRed : Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13), 99};
  });
  WriteFile("cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3));
  Image image(ReadJpegImage("cut.jpg"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 256);
  EXPECT_EQ(image->height, 256);
  // Only the first pixel is compared; the test sets no rule for what fills the rows after the cut,
  // just that the size stays the full one.
  EXPECT_TRUE(Near(image->pixels, kRed));
}

// Pictures a texture cannot hold, and pictures whose few bytes claim far more
// pixels than they hold, are refused before they cost what they claim: no
// image, one line naming the file and the reason. A picture just within the
// limits, or cut short but cheap, still loads.
TEST(ReadJpegImage, PicturesLargerThanATextureOrThanTheirDataAreRefused) {
  TempWorkingDir dir;
  // Busy enough that the picture data, not the tables, fills most of the file.
  const auto busy = [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13), 99};
  };
  const std::string small = EncodeJpeg(64, 48, busy);
  const std::string progressive = EncodeJpeg(64, 48, busy, JpegKind::Progressive);
  struct Case {
    const char* name;
    std::string bytes;
    // The limit is inclusive: a side of 64 loads at 64 and is refused at 63. With 0 the
    // 20000-pixel sides raise no complaint, which leaves the pixel count to refuse them: 400000000
    // is above 268435456. By contrast 16000 x 16000 is 256000000, within both limits, so only the
    // shortage of data can refuse it.
    int largestSide;
    const char* reason;  // empty: it loads
  } cases[] = {
      {"sides at the largest", small, 64, ""},
      {"a width above the largest", small, 63, "64 x 48 pixels, a side longer than the largest texture's (63)"},
      {"a height above the largest", WithClaimedSize(small, 48, 64), 63, "48 x 64 pixels, a side longer"},
      {"60000 x 60000 claimed", WithClaimedSize(small, 60000, 60000), 16384, "60000 x 60000 pixels, a side longer"},
      {"more than 2^28 pixels", WithClaimedSize(small, 20000, 20000), 0,
       "20000 x 20000 pixels, more than a texture may hold (268435456)"},
      {"16000 x 16000 claimed by the data of 64 x 48", WithClaimedSize(small, 16000, 16000), 16384,
       "its data ends before its 16000 x 16000 pixels do"},
      {"the same, progressive", WithClaimedSize(progressive, 16000, 16000), 16384,
       "its data ends before its 16000 x 16000 pixels do"},
      {"cut short, but cheap", small.substr(0, small.size() * 3 / 4), 16384, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("p.jpg", c.bytes);
    // The capture has to end before any check runs, so that the text is at hand for the failure
    // messages and stderr is restored first.
    testing::internal::CaptureStderr();
    Image image(ReadJpegImageWithin("p.jpg", c.largestSide));
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.reason[0] == 0) {
      ASSERT_NE(image, nullptr) << err;
      // Also holds for the file cut to three quarters: it must come out with all 3072 pixels.
      EXPECT_EQ(image->width * image->height, 64 * 48);
      EXPECT_EQ(err.find("not loaded"), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(image, nullptr);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test, and a reason in the table may stop partway through the line.
    EXPECT_EQ(err.rfind("texture p.jpg not loaded: " + std::string(c.reason), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(DecodeJpegPixels, FillsTheRecordFromAnySourceAndFailsWithoutEndingTheProcess) {
  std::string good = EncodeJpeg(20, 10, TopAndBottom(10, kGreen, kWhite));
  // Fifty bytes end inside the header tables, before any picture data, so there is nothing to
  // decode.
  std::string bad = good.substr(0, 50);
  for (const std::string* bytes : {&good, &bad}) {
    jpeg_decompress_struct decompressor;
    JpegErrorManager errors;
    // The handler must be installed before jpeg_create_decompress, which can already report errors
    // through it.
    decompressor.err = UseJpegErrorManager(&errors);
    jpeg_create_decompress(&decompressor);
    // libjpeg reads straight from this memory without copying it, so the strings must outlive the
    // decompressor.
    jpeg_mem_src(&decompressor, reinterpret_cast<const unsigned char*>(bytes->data()),
                 static_cast<unsigned long>(bytes->size()));
    // Zeroed so that a failed decode leaves pixels null, which both the check and the free below
    // rely on.
    JpegImage image{};
    boolean result = DecodeJpegPixels(&decompressor, &image);
    if (bytes == &good) {
      EXPECT_TRUE(result);
      EXPECT_EQ(image.rowBytes, 60);
      EXPECT_EQ(image.height, 10);
      ASSERT_NE(image.pixels, nullptr);
      EXPECT_TRUE(Near(image.pixels, kGreen));
      // The last pixel: 9 * 60 + 19 * 3 = 597, the final three of 600 bytes.
      EXPECT_TRUE(Near(image.pixels + 9 * 60 + 19 * 3, kWhite));
    } else {
      EXPECT_FALSE(result);
      EXPECT_EQ(image.pixels, nullptr);
    }
    // The caller created the decompressor and destroys it whether decoding succeeded or failed.
    // The record lives on the stack, so only its pixels are freed, and freeing null does nothing.
    jpeg_destroy_decompress(&decompressor);
    std::free(image.pixels);
  }
}

TEST(DecodeJpegPixels, RefusesADecompressorWhoseErrorsWouldEndTheProcess) {
  std::string bytes = EncodeJpeg(8, 8, [](int, int) { return kRed; });
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr standard;
  // The standard handler's error_exit calls exit(). The JPEG itself is sound, so the refusal can
  // only come from the handler.
  decompressor.err = jpeg_std_error(&standard);
  jpeg_create_decompress(&decompressor);
  jpeg_mem_src(&decompressor, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  JpegImage image{};
  EXPECT_FALSE(DecodeJpegPixels(&decompressor, &image));
  EXPECT_EQ(image.pixels, nullptr);
  jpeg_destroy_decompress(&decompressor);
}

// ------------------------------------------------------------ the texture ---

class MipmappedTexture : public testing_support::GLTest {
 protected:
  // Reads from whichever texture is bound, so callers rely on MakeMipmappedTexture leaving its
  // texture bound. A level that was never defined reports a size of 0.
  static GLint LevelParameter(int level, GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
  }
  static std::vector<unsigned char> Texels(int level) {
    std::vector<unsigned char> texels(
        static_cast<std::size_t>(LevelParameter(level, GL_TEXTURE_WIDTH)) * LevelParameter(level, GL_TEXTURE_HEIGHT) *
        3);
    // The buffer has no row padding. Under the default alignment of 4, a 2-texel row of 6 bytes
    // would be written 8 bytes apart and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
  }
  TempWorkingDir dir_;
};

TEST_F(MipmappedTexture, TheImagesTopRowIsAtTZero) {
  WriteJpeg("data/t.jpg", 64, 64, testing_support::Quadrants(64, 64, kRed, kGreen, kBlue, kWhite), JpegKind::Colour,
            100);
  GLuint texture = 0;
  EXPECT_FALSE(MakeMipmappedTexture("data/t.jpg", &texture)) << "false means made";
  EXPECT_NE(texture, 0u);
  EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture));
  ASSERT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 64);
  std::vector<unsigned char> texels = Texels(0);
  // Row 0 of what glGetTexImage returns is t = 0, so finding red there shows that the picture was
  // uploaded without being flipped.
  auto at = [&](int s, int t) { return texels.data() + (t * 64 + s) * 3; };
  EXPECT_TRUE(Near(at(0, 0), kRed)) << "s 0, t 0: the top-left";
  EXPECT_TRUE(Near(at(63, 0), kGreen)) << "s 1, t 0: the top-right";
  EXPECT_TRUE(Near(at(0, 63), kBlue)) << "s 0, t 1: the bottom-left";
  EXPECT_TRUE(Near(at(63, 63), kWhite));
}

TEST_F(MipmappedTexture, EveryLevelIsBuiltAndFilteredLinearly) {
  struct Case {
    int width, height;
  };
  // One size that is already a power of two, one even size that is not, and one with odd sides;
  // the last two have to be rescaled.
  for (Case k : {Case{64, 32}, Case{100, 60}, Case{37, 29}}) {
    WriteJpeg("data/m.jpg", k.width, k.height, [](int, int) { return kGreen; });
    GLuint texture = 0;
    ASSERT_FALSE(MakeMipmappedTexture("data/m.jpg", &texture)) << k.width << " x " << k.height;
    GLint width = LevelParameter(0, GL_TEXTURE_WIDTH);
    GLint height = LevelParameter(0, GL_TEXTURE_HEIGHT);
    EXPECT_GT(width, 0);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 100 & 99 is 96.
    // Zero would pass as well, hence the check above.
    EXPECT_EQ(width & (width - 1), 0) << "power of two: " << width;
    EXPECT_EQ(height & (height - 1), 0) << "power of two: " << height;
    int level = 0;
    // Each level halves the one before, down to 1 x 1: a 64 x 32 base goes 32 x 16, 16 x 8, 8 x 4,
    // 4 x 2, 2 x 1, 1 x 1 and stops at level 6.
    while (LevelParameter(level, GL_TEXTURE_WIDTH) > 1 || LevelParameter(level, GL_TEXTURE_HEIGHT) > 1) {
      ++level;
      // A missing level has size 0, which would end the loop as if the chain were complete; this
      // stops the test instead.
      ASSERT_GT(LevelParameter(level, GL_TEXTURE_WIDTH), 0) << "level " << level << " of " << k.width;
    }
    std::vector<unsigned char> last = Texels(level);
    EXPECT_TRUE(Near(last.data(), kGreen)) << "the 1 x 1 level of " << k.width << " x " << k.height;
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    // Plain GL_LINEAR is not a mipmap filter, so drawing samples level 0 alone; the chain is still
    // required to be there.
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(MipmappedTexture, RowsOfAnyByteCountUploadAndTheUnpackAlignmentIsKept) {
  // Rows of 6 and 3 bytes: read with an alignment of 4 they would drift.
  struct Case {
    int width;
    GLint alignment;
  };
  // Both widths and the height of 16 are powers of two, so the rows reach the texture unscaled. At
  // width 1 and alignment 8, an upload that trusted the caller's setting would look for row t at
  // byte 8t instead of 3t.
  for (Case k : {Case{2, 4}, Case{2, 2}, Case{1, 8}, Case{2, 1}}) {
    WriteJpeg("data/r.jpg", k.width, 16, TopAndBottom(16, kRed, kBlue), JpegKind::Colour, 100);
    glPixelStorei(GL_UNPACK_ALIGNMENT, k.alignment);
    GLuint texture = 0;
    ASSERT_FALSE(MakeMipmappedTexture("data/r.jpg", &texture));
    GLint after = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &after);
    // The caller's setting must come back unchanged, whatever alignment the upload used in
    // between.
    EXPECT_EQ(after, k.alignment);
    ASSERT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), k.width);
    ASSERT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 16);
    std::vector<unsigned char> texels = Texels(0);
    for (int t = 0; t < 16; ++t) {
      for (int s = 0; s < k.width; ++s) {
        EXPECT_TRUE(Near(texels.data() + (t * k.width + s) * 3, t < 8 ? kRed : kBlue))
            << "width " << k.width << " alignment " << k.alignment << " s " << s << " t " << t;
      }
    }
  }
  // The last case leaves the alignment at 1; 4 is GL's initial value.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(MipmappedTexture, FilesItCannotReadMakeNoTextureAndLeaveTheNameAlone) {
  std::vector<std::pair<std::string, std::string>> files = DamagedFiles();
  // A side one above the GL's largest texture side: refused from its header.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  // Only the claimed width is too large, 16385 where the limit is 16384, while the data is that of
  // a 16 x 8 picture.
  files.push_back({"wide.jpg", WithClaimedSize(EncodeJpeg(16, 8, [](int, int) { return kRed; }),
                                        static_cast<unsigned>(largest) + 1, 8)});
  for (const auto& [name, bytes] : files) WriteFile(name, bytes);
  // Added after the loop that writes the files, so this name reaches the test without a file
  // behind it.
  files.push_back({"data/redmetal.jpg", ""});  // missing: never written
  for (const auto& file : files) {
    const std::string& name = file.first;
    // With nothing bound beforehand, a binding of 0 afterwards shows that the failed call bound no
    // texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint before = UnusedTextureName();
    // An arbitrary marker: a failed call must not write to the caller's variable, not even a 0.
    GLuint texture = 777;
    EXPECT_TRUE(MakeMipmappedTexture(name.c_str(), &texture)) << name;
    EXPECT_EQ(texture, 777u) << name;
    EXPECT_EQ(BoundTexture(), 0) << name;
    EXPECT_FALSE(glIsTexture(before + 1)) << name;
    // The two probes come out one apart only if the call between them took no name, so a texture
    // generated and then abandoned would be noticed.
    EXPECT_EQ(UnusedTextureName(), before + 1) << "no name generated for " << name;
  }
}

}  // namespace
