// font_faces.h - where the face of an outline font is: the file of the nearest
// installed face to a family, a weight and a slant. The desktop builds ask
// fontconfig for it (font_faces_fontconfig.cpp); the browser build has the one
// face that ships with its page (platform/web/web_font_faces.cpp).
// Only the look-up: the face is read by glyph_outlines.cpp.
#pragma once

#include <string>

namespace plat {

struct FaceFile {
  std::string path;
  int index = 0;  // the face within a collection file
};

// `family` may be null or empty (any face); `weight` 0 means any weight.
// False when no face at all can be found.
bool FindFaceFile(const char* family, int weight, bool italic, FaceFile* found);

}  // namespace plat
