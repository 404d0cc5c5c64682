#!/usr/bin/env bash
# Builds and runs the model's load benchmark on one core: load plus assembly of
# generated tubes of 10k, 100k and 1M triangles, beside Assimp, with peak
# memory per size; then, side by side with hyperfine, lwoinfo as a whole
# process on the 1M-triangle tube against a program that only imports it with
# Assimp (bench/model/assimp_import.cpp).
#
#   scripts/bench-model.sh [benchmark options...]
#
# Needs libbenchmark-dev, libassimp-dev and hyperfine; installs them with
# apt-get when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

missing=()
for package in libbenchmark-dev libassimp-dev hyperfine; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPEL_BUILD_BENCHMARKS=ON -DPEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target model_load_bench assimp_import lwoinfo
core="$(( $(nproc) - 1 ))"
taskset -c "$core" "$build/bench/model_load_bench" "$@"

tube="$(mktemp -d)/tube-1000000.lwo"
"$build/bench/model_load_bench" --write-tube=1000000 "$tube"
echo
echo "whole processes on the 1M-triangle tube, side by side:"
taskset -c "$core" hyperfine -N --warmup 5 --runs 40 "$build/bin/lwoinfo $tube" "$build/bench/assimp_import $tube"
rm -rf "$(dirname "$tube")"
