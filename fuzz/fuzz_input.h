// fuzz_input.h - what the fuzz targets share: each input handed to its loader
// as a real file (an in-memory file under /proc/self/fd, so the loader's own
// file reading runs), and the memory budget each input is held to.
//
// The budget is the model's load limit (LoadMemoryLimit): at most 16 bytes per
// byte of input, and 16 MiB besides, held at once while one input is loaded. Passing it stops
// the run with a finding, so memory bombs show even where the input is too
// small to exhaust memory. Needs allocation_meter.cpp linked in (the
// sanitizers' allocation hooks count every heap block). Linux only.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/lwo_model.h"
#include "tests/support/allocation/allocation_meter.h"

namespace fuzz_input {

// A new in-memory file; its path.
inline std::string MemoryFile(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) std::abort();
  return "/proc/self/fd/" + std::to_string(fd);
}

// Replaces the whole content of a file made by MemoryFile.
inline void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = std::atoi(path.c_str() + std::string("/proc/self/fd/").size());
  if (ftruncate(fd, 0) != 0) std::abort();
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

inline std::size_t BudgetFor(std::size_t inputBytes) { return LoadMemoryLimit(inputBytes); }

// Starts counting for one input.
inline void StartBudget() {
  if (!allocation_meter::Counting()) {
    std::fprintf(stderr, "fuzz target built without allocation counting\n");
    std::abort();
  }
  allocation_meter::Start();
}

// A finding when the input made the heap hold more than its budget at once.
inline void CheckBudget(std::size_t inputBytes, const char* what) {
  const std::size_t peak = allocation_meter::Peak();
  if (peak > BudgetFor(inputBytes)) {
    std::fprintf(stderr, "==memory budget: %s held %zu bytes at once for a %zu-byte input; the budget is %zu\n", what,
                 peak, inputBytes, BudgetFor(inputBytes));
    std::abort();
  }
}

}  // namespace fuzz_input
