/*
 * Gives tests a scratch folder and a GL context, both of them process-wide state. While a
 * TempWorkingDir lives, relative paths passed to the file helpers land in its folder. GLTest makes
 * its context before the test body and destroys it after, and its queries read that context's
 * current state.
 */
#include "tests/support/test_support.h"

#include <GL/gl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

TempWorkingDir::TempWorkingDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelorama-test-XXXXXX").string();
  // The X's are overwritten in place, so the call needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
#ifdef _WIN32
  // No mkdtemp there: a fresh name, then a folder that must not exist yet.
  if (_mktemp_s(buffer.data(), buffer.size()) != 0 || !std::filesystem::create_directory(buffer.data())) {
    throw std::runtime_error("no temporary folder");
  }
#else
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
#endif
  path_ = buffer.data();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempWorkingDir::~TempWorkingDir() {
  std::error_code ignored;
  // Leaves the folder before deleting it, as some systems refuse to remove a current directory;
  // the error code keeps the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  // Without owner rights on the folder, its entries could not be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void GLTest::SetUp() { ASSERT_TRUE(gl_.Create(kWidth, kHeight)) << gl_.Error(); }

void GLTest::TearDown() { gl_.Destroy(); }

std::vector<unsigned char> GLTest::PixelAt(int x, int y) const {
  std::vector<unsigned char> rgba(4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom: y 0 reads row 239, y 239 reads row 0.
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

int GLTest::BoundTexture() {
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

unsigned GLTest::UnusedTextureName() {
  GLuint name = 0;
  // The name stays reserved, so a second call gives a different one.
  glGenTextures(1, &name);
  return name;
}

}  // namespace testing_support
