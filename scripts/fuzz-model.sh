#!/usr/bin/env bash
# Builds the model's fuzzer (clang, libFuzzer, ASan + UBSan) and runs it over
# load plus assembly, seeded from the LWO2 writer's files.
#
#   scripts/fuzz-model.sh [SECONDS]     default 600; findings land in build-fuzz/findings
#
# Needs clang (installed with apt-get when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-600}"

if ! command -v clang++ >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y clang
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

mkdir -p "$build/seeds" "$build/corpus" "$build/findings"
"$build/model_fuzz_seeds" "$build/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
echo "fuzzing for $seconds s; log in $build/fuzz.log"
set +e
"$build/model_fuzzer" "$build/corpus" "$build/seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$build/findings/" -print_final_stats=1 >"$build/fuzz.log" 2>&1
status=$?
set -e
grep -E '^(==|SUMMARY|Done [0-9]+ runs|stat::)' "$build/fuzz.log" || true
if [ "$status" -ne 0 ]; then
  echo "fuzzer stopped with status $status; see $build/fuzz.log and $build/findings" >&2
fi
exit "$status"
