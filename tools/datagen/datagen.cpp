// datagen.cpp - assembles and writes the show's data; see datagen.h.
#include "tools/datagen/datagen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "tools/datagen/pictures.h"
#include "tools/datagen/soundtrack.h"
#include "tools/datagen/text.h"
#include "tools/lwo_writer/show_model.h"

namespace datagen {

namespace {

// Builds the whole data set in memory before any file is opened, so a missing font leaves no
// partly written set. WriteShowData creates the folders, takes the list from BuildShowData and
// writes it out in order, treating an empty list as failure. The first file that fails ends the
// run, and those already written stay on disk.
constexpr int kJpegQuality = 90;

bool MakeFolder(const std::string& path, std::string* error) {
  // An existing folder is fine, so the program can run again over its own output. Only one level
  // is made: the parent must exist.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

const std::vector<PictureSize>& ShowPictureSizes() {
  static const std::vector<PictureSize> sizes = {
      {"data/kafelki.jpg", 512, 1024}, {"data/redmetal.jpg", 512, 512}, {"data/a.jpg", 512, 768},
      {"data/1.jpg", 640, 480},        {"data/2.jpg", 640, 480},        {"data/3.jpg", 640, 480},
      {"data/end.jpg", 640, 480},
  };
  return sizes;
}

std::vector<DataFile> BuildShowData(std::string* error) {
  for (FontFace face : {FontFace::kSansBold, FontFace::kRounded}) {
    if (!FontAvailable(face)) {
      if (error) *error = "font not found (install fonts-dejavu-core)";
      return {};
    }
  }
  using Drawer = Canvas (*)();
  // Matched by position with ShowPictureSizes, whose path names each result; a picture added or
  // moved there needs the same change here.
  const Drawer drawers[] = {DrawTunnelTiles, DrawGemTexture,   DrawBanner,    DrawTitleSlide,
                            DrawTextSlide,   DrawGraphicSlide, DrawEndPicture};
  std::vector<DataFile> files;
  const auto& sizes = ShowPictureSizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    files.push_back({sizes[i].path, drawers[i]().EncodeJpeg(kJpegQuality)});
  const std::vector<std::uint8_t> model = BuildShowModelLwo();
  files.push_back({kModelPath, std::string(model.begin(), model.end())});
  files.push_back({kSoundtrackPath, ComposeSoundtrack()});
  return files;
}

bool WriteShowData(const std::string& outDir, std::string* error) {
  // The outer folder comes first, since mkdir cannot create "data" without it.
  if (!MakeFolder(outDir, error) || !MakeFolder(outDir + "/data", error)) return false;
  const std::vector<DataFile> files = BuildShowData(error);
  if (files.empty()) return false;
  for (const DataFile& f : files) {
    const std::string path = outDir + "/" + f.path;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
      if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    const bool ok = std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
    // fclose runs even after a short write, to release the stream; it also flushes, so a full disk
    // may show up only here.
    if (std::fclose(out) != 0 || !ok) {
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace datagen
