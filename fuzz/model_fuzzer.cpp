// model_fuzzer.cpp - libFuzzer target over the model's load and assembly.
//
// Each input is an object file, read through the real file path. A load may
// fail only with std::out_of_range; anything else escaping, a crash, a
// sanitizer report, a hang, a leak, or a load holding more memory than its
// limit is a finding. Where the model is small enough, the assembly is also
// done by the plain linear searches and must give the same faces and the same
// drawing rule, or fail the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_input.h"
#include "model/lwo_model.h"
#include "tests/model/linear_assembly.h"

namespace {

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
  static const std::string input = fuzz_input::MemoryFile("input.lwo");
  static const std::string empty = [] {
    const std::string path = fuzz_input::MemoryFile("empty.lwo");
    const std::uint8_t form[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'};
    fuzz_input::Put(path, form, sizeof form);
    return path;
  }();
  fuzz_input::Put(input, data, size);

  // The constructor's own path first, held to its memory limit.
  bool constructed = true;
  fuzz_input::StartBudget();
  try {
    LwoModel whole(input.c_str());
  } catch (const std::out_of_range&) {
    constructed = false;
  }
  fuzz_input::CheckBudget(size, "the model's load");

  // Then parse and assemble apart, to compare with the linear searches.
  LwoModel model(empty.c_str());
  try {
    model.LoadObject(input.c_str());
  } catch (const std::out_of_range&) {
    if (constructed) std::abort();  // the two paths disagree
    return 0;
  }
  bool assembled = true;
  bool overLimit = false;
  try {
    model.AssembleFaces();
  } catch (const LoadMemoryExceeded&) {
    assembled = false;
    overLimit = true;
  } catch (const std::out_of_range&) {
    assembled = false;
  }
  if (assembled != constructed) std::abort();
  // The plain searches have no limit: a load refused for its memory is not
  // set beside them.
  if (overLimit) return 0;

  std::size_t vertices = 0, entries = 0;
  for (const PolygonList& list : model.parser.polygonLists) vertices += list.indices.size();
  for (const VertexMap& map : model.parser.vertexMaps) entries += map.entries.size();
  for (const DiscVertexMap& map : model.parser.discVertexMaps) entries += map.entries.size();
  if (vertices * (entries + 1) * (model.parser.vertexMaps.size() + 1) > 4000000) return 0;
  bool linearOk = true;
  std::vector<MeshFace> linear;
  std::vector<std::vector<int>> perVertex;
  try {
    linear = linear_assembly::Assemble(model.parser, &perVertex);
  } catch (const std::out_of_range&) {
    linearOk = false;
  }
  if (linearOk != assembled) std::abort();
  if (!assembled) return 0;
  if (!SameFaces(model.faces, linear)) std::abort();
  std::vector<std::uint32_t> byRule;
  std::vector<std::int32_t> coords;
  linear_assembly::DrawRule(linear, perVertex, &byRule, &coords);
  if (byRule != model.drawByRule || coords != model.drawCoords) std::abort();
  return 0;
}
