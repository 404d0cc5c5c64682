#!/usr/bin/env bash
# Builds and runs the model's load benchmark on one core: load plus assembly of
# generated tubes of 10k, 100k and 1M triangles, beside Assimp when
# libassimp-dev is installed, with peak memory per size.
#
#   scripts/bench-model.sh [benchmark options...]
#
# Needs libbenchmark-dev (and libassimp-dev for the comparison); installs them
# with apt-get when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

missing=()
for package in libbenchmark-dev libassimp-dev; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPEL_BUILD_BENCHMARKS=ON -DPEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target model_load_bench
core="$(( $(nproc) - 1 ))"
exec taskset -c "$core" "$build/bench/model_load_bench" "$@"
