// Picture files as power-of-two textures: sizes, orientation, filters, and
// every way a load can fail without leaving a texture behind.
#include "assets/picture_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted/script.h"
#include "tests/support/heap_watch.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Near;
using testing_support::Rgb;
using testing_support::TempWorkingDir;
using testing_support::WriteSolidJpeg;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

class PictureTexture : public testing_support::GLTest {
 protected:
  static GLint Level0(GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
  }
  // Level 0 as RGBA rows, t = 0 first.
  static std::vector<unsigned char> Texels() {
    std::vector<unsigned char> texels(static_cast<std::size_t>(Level0(GL_TEXTURE_WIDTH)) *
                                      Level0(GL_TEXTURE_HEIGHT) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }
  // Loading `path` must fail and make nothing.
  void ExpectNoTexture(const char* path) {
    glBindTexture(GL_TEXTURE_2D, 0);
    // Names come one after another: a name made in between would show as a gap.
    GLuint before = UnusedTextureName();
    GLuint texture = 4242;
    EXPECT_EQ(LoadPictureTexture(path, &texture), 0) << path;
    EXPECT_EQ(texture, 4242u) << path;
    EXPECT_EQ(BoundTexture(), 0) << path;
    EXPECT_FALSE(glIsTexture(before + 1)) << path;
    EXPECT_EQ(UnusedTextureName(), before + 1) << "no name generated for " << path;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << path;
  }
  TempWorkingDir dir_;
};

TEST_F(PictureTexture, EachSideBecomesTheNearestPowerOfTwoOnALogScale) {
  struct Case {
    int width, height, textureWidth, textureHeight;
  };
  const Case cases[] = {
      {640, 480, 512, 512}, {800, 600, 1024, 512}, {300, 363, 256, 512},
      {724, 725, 512, 1024}, {256, 64, 256, 64},   {1, 2, 1, 2},
      {3, 5, 4, 4},  // 3 is above 2^1.5, 5 below 2^2.5
  };
  for (const Case& k : cases) {
    WriteSolidJpeg("data/p.jpg", k.width, k.height, kGreen);
    GLuint texture = 0;
    ASSERT_EQ(LoadPictureTexture("data/p.jpg", &texture), 1) << k.width << " x " << k.height;
    EXPECT_EQ(BoundTexture(), static_cast<GLint>(texture));
    EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), k.textureWidth) << k.width << " x " << k.height;
    EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), k.textureHeight) << k.width << " x " << k.height;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(PictureTexture, ASideBeyondTheLargestTheGLTakesBecomesThatSide) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  // Half as much again: uncapped, the nearest power of two would be twice the largest.
  WriteSolidJpeg("data/wide.jpg", largest + largest / 2, 8, kGreen);
  GLuint texture = 0;
  ASSERT_EQ(LoadPictureTexture("data/wide.jpg", &texture), 1);
  EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), largest);
  EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), 8);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PictureTexture, ThePicturesTopLeftIsAtSZeroTOne) {
  WriteJpeg("data/q.jpg", 64, 64, testing_support::Quadrants(64, 64, kRed, kGreen, kBlue, kWhite),
            testing_support::JpegKind::Colour, 100);
  GLuint texture = 0;
  ASSERT_EQ(LoadPictureTexture("data/q.jpg", &texture), 1);
  ASSERT_EQ(Level0(GL_TEXTURE_WIDTH), 64);
  std::vector<unsigned char> texels = Texels();
  auto at = [&](int s, int t) { return texels.data() + (static_cast<std::size_t>(t) * 64 + s) * 4; };
  EXPECT_TRUE(Near(at(0, 63), kRed)) << "s 0, t 1: the top-left";
  EXPECT_TRUE(Near(at(63, 63), kGreen)) << "s 1, t 1: the top-right";
  EXPECT_TRUE(Near(at(0, 0), kBlue)) << "s 0, t 0: the bottom-left";
  EXPECT_TRUE(Near(at(63, 0), kWhite)) << "s 1, t 0: the bottom-right";
  EXPECT_EQ(at(10, 10)[3], 255);
}

TEST_F(PictureTexture, IsOneLinearLevelOfRgb) {
  WriteSolidJpeg("data/p.jpg", 100, 60, kWhite);
  GLuint texture = 0;
  ASSERT_EQ(LoadPictureTexture("data/p.jpg", &texture), 1);
  GLint minFilter = 0, magFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);
  GLint format = Level0(GL_TEXTURE_INTERNAL_FORMAT);
  EXPECT_TRUE(format == 3 || format == GL_RGB || format == GL_RGB8) << format;
  EXPECT_EQ(Level0(GL_TEXTURE_ALPHA_SIZE), 0);
  GLint level1 = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  EXPECT_EQ(level1, 0) << "no mipmaps";
  // Scaled from 100 x 60 to 128 x 64 with every texel white.
  std::vector<unsigned char> texels = Texels();
  for (std::size_t i = 0; i < texels.size(); i += 4) ASSERT_TRUE(Near(&texels[i], kWhite)) << "texel " << i / 4;
}

TEST_F(PictureTexture, TwoLoadsMakeTwoTextures) {
  WriteSolidJpeg("data/a.jpg", 16, 16, kRed);
  WriteSolidJpeg("data/b.jpg", 16, 16, kBlue);
  GLuint a = 0, b = 0;
  ASSERT_EQ(LoadPictureTexture("data/a.jpg", &a), 1);
  ASSERT_EQ(LoadPictureTexture("data/b.jpg", &b), 1);
  EXPECT_NE(a, b);
  glBindTexture(GL_TEXTURE_2D, a);
  EXPECT_TRUE(Near(Texels().data(), kRed));
  glBindTexture(GL_TEXTURE_2D, b);
  EXPECT_TRUE(Near(Texels().data(), kBlue));
}

TEST_F(PictureTexture, FilesItCannotReadMakeNoTexture) {
  testing_support::WriteFile("data/text.jpg", "not a picture");
  testing_support::WriteFile("data/empty.jpg", "");
  std::string jpeg = testing_support::EncodeJpeg(16, 16, [](int, int) { return kRed; });
  testing_support::WriteFile("data/cut.jpg", jpeg.substr(0, 30));
  for (const char* path : {"data/missing.jpg", "data/text.jpg", "data/empty.jpg", "data/cut.jpg", "data", ""}) {
    ExpectNoTexture(path);
  }
}

// After the picture is decoded the loader makes a memory context and a bitmap
// section in it; either can fail. Whatever was made before the failure is
// released (the picture, and the context when the bitmap fails), no texture
// name is generated, and nothing the call made is left on the heap. On
// success the bitmap and the context go too.
TEST_F(PictureTexture, AContextOrBitmapThatCannotBeMadeLeavesNothingBehind) {
  WriteSolidJpeg("data/p.jpg", 64, 48, kGreen);  // a 64 x 64 texture
  struct Case {
    const char* failing;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"", {"CreateCompatibleDC(screen dc)", "CreateDIBSection(memory dc, 64 x 64, 32 bits)",
            "SelectObject(memory dc, bitmap)", "DeleteObject(bitmap)", "DeleteDC(memory dc)"}},
      {"CreateCompatibleDC", {"CreateCompatibleDC(screen dc)"}},
      {"CreateDIBSection",
       {"CreateCompatibleDC(screen dc)", "CreateDIBSection(memory dc, 64 x 64, 32 bits)", "DeleteDC(memory dc)"}},
  };
  const std::vector<std::string> memoryCalls = {"CreateCompatibleDC", "CreateDIBSection", "SelectObject",
                                                "DeleteObject", "DeleteDC"};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.failing != '\0' ? c.failing : "nothing failing");
    plat::script::Reset();
    if (*c.failing != '\0') plat::script::FailCall(c.failing);
    if (*c.failing != '\0') {
      ExpectNoTexture("data/p.jpg");
    } else {
      GLuint texture = 0;
      EXPECT_EQ(LoadPictureTexture("data/p.jpg", &texture), 1);
    }
    EXPECT_EQ(plat::script::CallsNamed(memoryCalls), c.calls);

    // Again, watching the heap. The record of calls has grown to its size in
    // the load above, and is emptied before the count.
    plat::script::ClearCalls();
    GLuint texture = 0;
    heap_watch::Start();
    const int result = LoadPictureTexture("data/p.jpg", &texture);
    plat::script::ClearCalls();
    const std::size_t alive = heap_watch::Stop();
    EXPECT_EQ(result, *c.failing != '\0' ? 0 : 1);
    EXPECT_EQ(alive, 0u) << "blocks made by the load and never given back";
  }
  plat::script::Reset();
}

TEST_F(PictureTexture, AUrlGoesToTheLoaderAsItIsAndFailsWithoutNetwork) {
  // Files where a URL read as a relative path would find them.
  WriteSolidJpeg("http:/localhost/x.jpg", 8, 8, kRed);
  WriteSolidJpeg("data/http:/x.jpg", 8, 8, kRed);
  ExpectNoTexture("http://localhost/x.jpg");
  ExpectNoTexture("data/http://x.jpg");
}

// A relative path that makes the full path exactly `length` characters long.
std::string RelativePathForFullLength(const std::string& folder, std::size_t length) {
  std::size_t remaining = length - folder.size() - 1;
  std::string relative;
  while (remaining > 205) {
    relative += std::string(100, 'd') + "/";
    remaining -= 101;
  }
  relative += std::string(remaining - 4, 'p') + ".jpg";
  return relative;
}

TEST_F(PictureTexture, FullPathsBeyondThePlatformLimitFailCleanly) {
  struct Case {
    std::size_t fullLength;
    int expected;
  };
  // 260 characters including the terminator is the limit.
  for (Case k : {Case{259, 1}, Case{260, 0}, Case{261, 0}, Case{400, 0}, Case{5000, 0}}) {
    std::string relative = RelativePathForFullLength(dir_.Path(), k.fullLength);
    ASSERT_EQ(dir_.Path().size() + 1 + relative.size(), k.fullLength);
    if (k.fullLength < 4096) WriteSolidJpeg(relative, 8, 8, kRed);  // it exists: only the length stops it
    if (k.expected == 1) {
      GLuint texture = 0;
      EXPECT_EQ(LoadPictureTexture(relative.c_str(), &texture), 1) << k.fullLength;
    } else {
      ExpectNoTexture(relative.c_str());
    }
  }
  ExpectNoTexture(("http://" + std::string(300, 'u')).c_str());
}

}  // namespace
