// web_font_faces.cpp - the face look-up of the browser build: the page has one
// outline face, Comic Neue Bold, which its loader puts into the page's file
// system at the path Debian installs it at (PEL_SHOW_FACE_PATH, given by the
// build: cmake/show-files.cmake); every font asked for gets it, as the nearest
// face there is.
// Limits: one face; the family, weight and slant asked for are not looked at.
// Depends on nothing but the page's file system.
#include <sys/stat.h>

#include "platform/common/font_faces.h"

namespace plat {

namespace {
constexpr const char* kShippedFace = PEL_SHOW_FACE_PATH;
}  // namespace

bool FindFaceFile(const char*, int, bool, FaceFile* found) {
  if (found == nullptr) return false;
  struct stat info {};
  if (stat(kShippedFace, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  found->path = kShippedFace;
  found->index = 0;
  return true;
}

}  // namespace plat
