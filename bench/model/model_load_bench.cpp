// model_load_bench.cpp - time and peak memory of building the model (whole-file
// read, parse, assembly) from generated tubes of 10k, 100k and 1M triangles with
// a full TXUV map and a VMAD seam; with Assimp installed, the same files imported
// by Assimp without post-processing, and the ratio of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "model/lwo_model.h"
#include "tools/lwo_writer/grid_model.h"
#include "tools/lwo_writer/lwo_writer.h"

#ifdef PEL_WITH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

const std::uint32_t kSizes[] = {10000, 100000, 1000000};

std::string PathFor(std::uint32_t triangles) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/pel-model-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  const std::string path = folder + "/tube-" + std::to_string(triangles) + ".lwo";
  if (!std::ifstream(path).good()) lwo_writer::WriteFile(path, BuildGridModelLwo(triangles));
  return path;
}

// Resident-set figures of this process in KiB, from /proc/self/status.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

// Peak resident memory added by one call of `work`, in MiB: the high-water
// mark is reset first (clear_refs 5).
template <typename Work>
double PeakMiB(Work work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  work();
  const long peak = StatusKiB("VmHWM:");
  return (peak - before) / 1024.0;
}

// The loader writes each SURF length to standard output: sent to /dev/null
// for the load, so the report stays readable (a few microseconds per load).
std::size_t LoadOurs(const std::string& path) {
  static const int devNull = open("/dev/null", O_WRONLY);
  static const int console = dup(1);
  std::fflush(stdout);
  dup2(devNull, 1);
  std::size_t faces = 0;
  {
    LwoModel model(path.c_str());
    faces = model.faces.size();
  }
  std::fflush(stdout);
  dup2(console, 1);
  return faces;
}

void BM_LoadAndAssemble(benchmark::State& state) {
  const std::string path = PathFor(static_cast<std::uint32_t>(state.range(0)));
  std::size_t faces = 0;
  for (auto _ : state) {
    faces = LoadOurs(path);
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["peak_MiB"] = PeakMiB([&] { LoadOurs(path); });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * faces));
}
BENCHMARK(BM_LoadAndAssemble)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

#ifdef PEL_WITH_ASSIMP
std::size_t LoadAssimp(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  std::size_t faces = 0;
  if (scene) {
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  }
  return faces;
}

void BM_AssimpImport(benchmark::State& state) {
  const std::string path = PathFor(static_cast<std::uint32_t>(state.range(0)));
  std::size_t faces = 0;
  for (auto _ : state) {
    faces = LoadAssimp(path);
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["peak_MiB"] = PeakMiB([&] { LoadAssimp(path); });
}
BENCHMARK(BM_AssimpImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

// Best of a few runs, in seconds.
template <typename Work>
double BestSeconds(Work work, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The figures the targets are stated in, side by side.
  std::printf("\nsummary (best of 5 runs):\n");
  double previous = 0;
  for (std::uint32_t size : kSizes) {
    const std::string path = PathFor(size);
    const double ours = BestSeconds([&] { LoadOurs(path); }, 5);
    std::printf("  %8u triangles: load+assembly %8.4f s", size, ours);
    if (previous > 0) std::printf("  (x%.2f the previous size's time)", ours / previous);
    previous = ours;
#ifdef PEL_WITH_ASSIMP
    const double assimp = BestSeconds([&] { LoadAssimp(path); }, 5);
    std::printf("  assimp %8.4f s  ours/assimp %.3f", assimp, ours / assimp);
#endif
    std::printf("\n");
  }
  return 0;
}
