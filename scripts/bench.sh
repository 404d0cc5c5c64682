#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ (installing their extras when
# missing), runs every one of them, then the start-up probe and the timed
# captures, and prints the figures. Everything is kept in
# build-bench/bench-results.txt as well.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/build-bench"

scripts/install-deps.sh --bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEL_BUILD_BENCHMARKS=ON -DPEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
results="$build/bench-results.txt"
: >"$results"
{
  echo "Benchmarks of $(git rev-parse --short HEAD 2>/dev/null || echo "this tree"), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
  for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo
    echo "=== $(basename "$bench")"
    # From the folder that holds data/, where the show's model is built before main.
    (cd "$build/bin" && "$bench" --benchmark_color=false)
  done
  echo
  echo "=== start-up (scripts/measure-startup.sh)"
  PEL_BENCH_BUILD="$(basename "$build")" scripts/measure-startup.sh
  echo
  echo "=== capture of the whole show, with its video and without an encoder (scripts/bench-capture.sh)"
  scripts/bench-capture.sh "$build/bin"
} 2>&1 | tee -a "$results"
echo
echo "Figures kept in $results"
