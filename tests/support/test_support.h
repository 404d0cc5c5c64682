// test_support.h - what many tests need: a fresh temporary working folder, whole
// files read back, and a current offscreen GL context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/offscreen_gl.h"

namespace testing_support {

// Makes a new empty folder and changes into it; changes back and removes it.
class TempWorkingDir {
 public:
  TempWorkingDir();
  ~TempWorkingDir();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::string ReadFile(const std::string& path);  // whole file; empty if missing
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A test fixture with a current offscreen GL context of kWidth x kHeight.
class GLTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  void SetUp() override;
  void TearDown() override;
  // RGBA of the pixel at (x, y), y from the top.
  std::vector<unsigned char> PixelAt(int x, int y) const;
  // The name bound to GL_TEXTURE_2D.
  static int BoundTexture();
  // A name glGenTextures gives now: the one a loader would have taken.
  static unsigned UnusedTextureName();
  plat::OffscreenGL gl_;
};

}  // namespace testing_support
