// model_load_bench.cpp - time and peak memory of building the model (whole-file
// read, parse, assembly) from generated tubes of 10k, 100k and 1M triangles with
// a full TXUV map and a VMAD seam; with Assimp installed, the same files imported
// by Assimp without post-processing, and the ratio of the two. With
// --write-tube=N FILE it only writes the tube of N triangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <malloc.h>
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

// The program loads its model once, into memory the process has never used;
// repeated loads would otherwise reuse freed heap for the small sizes only
// (large blocks always come fresh from the kernel). Untimed.
void FreshMemory(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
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
    FreshMemory(state);
  }
  state.counters["faces"] = static_cast<double>(faces);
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
    FreshMemory(state);
  }
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_AssimpImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

// Best of `runs` runs, in seconds, each into fresh memory.
template <typename Work>
double BestSeconds(Work work, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Peak resident memory of a process that does nothing but one load, in MiB,
// measured in a child (this program run with --peak-of).
double ChildPeakMiB(const std::string& what, const std::string& path) {
  const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --peak-of=" + what + " " + path;
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kib = -1;
  if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
  pclose(child);
  return kib / 1024.0;
}

int PeakOf(const char* what, const char* path) {
  std::size_t faces = 0;
  if (std::strcmp(what, "ours") == 0) faces = LoadOurs(path);
#ifdef PEL_WITH_ASSIMP
  if (std::strcmp(what, "assimp") == 0) faces = LoadAssimp(path);
#endif
  benchmark::DoNotOptimize(faces);
  std::printf("%ld\n", StatusKiB("VmHWM:"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--peak-of=", 10) == 0) return PeakOf(argv[1] + 10, argv[2]);
  // --write-tube=TRIANGLES FILE: the benchmark's tube, for timing whole processes on it.
  if (argc == 3 && std::strncmp(argv[1], "--write-tube=", 13) == 0) {
    return lwo_writer::WriteFile(argv[2], BuildGridModelLwo(static_cast<std::uint32_t>(std::atol(argv[1] + 13)))) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The figures the targets are stated in, side by side.
  // Best of more runs for the small sizes, whose single runs are short enough
  // for a busy machine to disturb most of them.
  std::printf("\nsummary (best of 100, 20 and 5 runs by size, each into fresh memory; peak resident\n"
              "memory of a process doing one load, and of one doing nothing: %.1f MiB):\n",
              ChildPeakMiB("nothing", "-"));
  double previous = 0;
  for (std::uint32_t size : kSizes) {
    const std::string path = PathFor(size);
    const int runs = size <= 10000 ? 100 : size <= 100000 ? 20 : 5;
    const double ours = BestSeconds([&] { LoadOurs(path); }, runs);
    std::printf("  %8u triangles: load+assembly %9.3f ms, peak %7.1f MiB", size, ours * 1e3,
                ChildPeakMiB("ours", path));
    if (previous > 0) std::printf("  (x%.2f the previous size's time)", ours / previous);
    previous = ours;
#ifdef PEL_WITH_ASSIMP
    const double assimp = BestSeconds([&] { LoadAssimp(path); }, runs);
    std::printf("  assimp %9.3f ms, peak %7.1f MiB  ours/assimp %.3f", assimp * 1e3, ChildPeakMiB("assimp", path),
                ours / assimp);
#endif
    std::printf("\n");
  }
  return 0;
}
