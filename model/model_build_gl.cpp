// model_build_gl.cpp - how the show's one model is built: a model that cannot
// be loaded must not end the program, so the failure is caught here, reported
// in one line on standard error, and the result is null, which its users test.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "model/lwo_model.h"

namespace {

// The reader tells a file it cannot open only by an empty image. A path that
// is there but is no regular file (which the reader does not open) is not
// opened here either: a pipe would wait for a writer.
bool Opens(const char* path) {
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  if (!failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return true;
  return std::ifstream(path, std::ios::binary).is_open();
}

}  // namespace

LwoModel* BuildModelOrNull(const char* path) {
  try {
    return new (std::nothrow) LwoModel(path);
  } catch (const std::exception& failure) {
    std::fflush(stdout);  // the loader's own diagnostics come first
    std::fprintf(stderr, "model %s not loaded: %s; the show runs without it\n", path,
                 Opens(path) ? failure.what() : "the file cannot be opened");
    return nullptr;
  }
}
