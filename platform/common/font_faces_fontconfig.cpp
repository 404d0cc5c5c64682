// font_faces_fontconfig.cpp - the face look-up of the desktop builds: the
// nearest installed outline face through fontconfig, with its substitutions
// (a family that is not installed gets the face fontconfig offers for it).
// Depends on fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/common/font_faces.h"

namespace plat {

bool FindFaceFile(const char* family, int weight, bool italic, FaceFile* found) {
  if (found == nullptr || !FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (family != nullptr && family[0] != '\0') {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  if (weight > 0) FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(std::min(weight, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);  // outlines are what these faces are for
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;

  FcChar8* file = nullptr;
  int index = 0;
  bool ok = false;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found->path = reinterpret_cast<const char*>(file);
    found->index = index;
    ok = true;
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace plat
