// datagen.h - everything the show reads from its "data" folder, made by code:
// seven JPEG pictures, the LWO2 model and the tracker soundtrack.
//
// The same program gives the same bytes on every run. It never reads the data
// folder it writes, and it does not check the files the way the show does.
// Depends on pictures.h, soundtrack.h and the LWO2 writer's show model.
#pragma once

#include <string>
#include <vector>

namespace datagen {

struct DataFile {
  std::string path;   // relative to the output folder, e.g. "data/1.jpg"
  std::string bytes;
};

// A picture of the show, with the size it is drawn at.
struct PictureSize {
  const char* path;
  int width;
  int height;
};
const std::vector<PictureSize>& ShowPictureSizes();

inline const char* const kModelPath = "data/1.lwo";
inline const char* const kSoundtrackPath = "data/soundtrack.halvo";

// Every file, in memory. Fails (empty result, `error` set) when a font is missing.
std::vector<DataFile> BuildShowData(std::string* error);

// Builds every file and writes it under outDir (creating outDir/data).
bool WriteShowData(const std::string& outDir, std::string* error);

}  // namespace datagen
