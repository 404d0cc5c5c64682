// model_fuzzer.cpp - libFuzzer target over the model's load and assembly.
//
// Each input is an object file, read through the real file path (an in-memory
// file under /proc/self/fd). A load may fail only with std::out_of_range;
// anything else escaping, a crash, a sanitizer report, a hang or a leak is a
// finding. Where the model is small enough, the assembly is also done by the
// plain linear searches and must give the same faces, or fail the same way.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "model/lwo_model.h"
#include "tests/model/linear_assembly.h"

namespace {

std::string MemoryFile(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) std::abort();
  return "/proc/self/fd/" + std::to_string(fd);
}

void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = std::atoi(path.c_str() + std::strlen("/proc/self/fd/"));
  if (ftruncate(fd, 0) != 0) std::abort();
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

bool SameBits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

bool SameFaces(const std::vector<MeshFace>& a, const std::vector<MeshFace>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t f = 0; f < a.size(); ++f) {
    if (a[f].vertexCount != b[f].vertexCount || a[f].positions.size() != b[f].positions.size() ||
        a[f].texCoords.size() != b[f].texCoords.size()) {
      return false;
    }
    if (!SameBits(a[f].positions.data(), b[f].positions.data(), a[f].positions.size() * sizeof(Point3)) ||
        !SameBits(a[f].texCoords.data(), b[f].texCoords.data(), a[f].texCoords.size() * sizeof(TexCoord))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader's diagnostics would flood the fuzzer's output.
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = MemoryFile("input.lwo");
  static const std::string empty = [] {
    const std::string path = MemoryFile("empty.lwo");
    const std::uint8_t form[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'};
    Put(path, form, sizeof form);
    return path;
  }();
  Put(input, data, size);

  // The constructor's own path first.
  bool constructed = true;
  try {
    LwoModel whole(input.c_str());
  } catch (const std::out_of_range&) {
    constructed = false;
  }

  // Then parse and assemble apart, to compare with the linear searches.
  LwoModel model(empty.c_str());
  try {
    model.LoadObject(input.c_str());
  } catch (const std::out_of_range&) {
    if (constructed) std::abort();  // the two paths disagree
    return 0;
  }
  bool assembled = true;
  try {
    model.AssembleFaces();
  } catch (const std::out_of_range&) {
    assembled = false;
  }
  if (assembled != constructed) std::abort();
  if (assembled && !model.drawCoords.empty()) {
    if (model.drawCoords.size() != model.faces.size()) std::abort();
    for (std::size_t k = 0; k < model.faces.size(); ++k) {
      for (std::int32_t at : model.drawCoords[k]) {
        if (at >= static_cast<std::int32_t>(model.faces[k].texCoords.size())) std::abort();
      }
    }
  }

  std::size_t vertices = 0, entries = 0;
  for (const PolygonList& list : model.parser.polygonLists) vertices += list.indices.size();
  for (const VertexMap& map : model.parser.vertexMaps) entries += map.entries.size();
  for (const DiscVertexMap& map : model.parser.discVertexMaps) entries += map.entries.size();
  if (vertices * (entries + 1) * (model.parser.vertexMaps.size() + 1) > 4000000) return 0;
  bool linearOk = true;
  std::vector<MeshFace> linear;
  try {
    linear = linear_assembly::Assemble(model.parser);
  } catch (const std::out_of_range&) {
    linearOk = false;
  }
  if (linearOk != assembled) std::abort();
  if (assembled && !SameFaces(model.faces, linear)) std::abort();
  return 0;
}
