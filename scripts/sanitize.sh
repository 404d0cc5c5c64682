#!/usr/bin/env bash
# The whole program under AddressSanitizer (with its leak checker) and
# UndefinedBehaviorSanitizer: builds everything into build-sanitize/ with both,
# runs the whole test suite (unit, GL and end-to-end: the real programs,
# instrumented) and a full capture of the show, and counts the reports.
#
#   scripts/sanitize.sh        exit status 0 when there is no report at all
#
# Every report goes to a file of its own in build-sanitize/reports/ (and its
# test fails). Leaks inside the system's libraries (GL drivers, GTK, fonts),
# which free what they keep only at exit or never, are suppressed by library
# name in scripts/sanitize-suppressions.txt; nothing of the program's own is.
# Installs what the build and the tests need when missing (GCC brings both
# sanitizers). Not part of scripts/test.sh: it takes a while longer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
reports="$build/reports"

"$root/scripts/install-deps.sh"

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  >/dev/null
cmake --build "$build" -j8

rm -rf "$reports"
mkdir -p "$reports"
chmod 1777 "$reports"  # an end-to-end test runs the show as another user
# Reports to files (one per process), a failing exit status for every kind.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"

status=0
echo "running the tests under the sanitizers; reports in $reports"
(cd "$build" && ctest --output-on-failure -j8 --timeout 1800) >"$build/ctest.log" 2>&1 || status=$?
tail -n 3 "$build/ctest.log"

echo "capturing the whole show under the sanitizers"
capture_out="$build/capture-out"
rm -rf "$capture_out"
(cd "$build/bin" && ./capture --out "$capture_out") >"$build/capture.log" 2>&1 || {
  echo "the capture ended with $?; see $build/capture.log" >&2
  status=1
}
[ -f "$capture_out/pelorama.mp4" ] || { echo "the capture wrote no video" >&2; status=1; }

# Report files, and any report that reached a test's or the capture's output.
count=$(find "$reports" -type f | wc -l)
seen=$(grep -c -E "runtime error:|ERROR: (AddressSanitizer|LeakSanitizer)" "$build/ctest.log" "$build/capture.log" |
       awk -F: '{ n += $NF } END { print n + 0 }' || true)
echo "$count sanitizer report file(s), $seen report(s) in the tests' and the capture's output"
if [ "$count" -gt 0 ] || [ "$seen" -gt 0 ]; then
  find "$reports" -type f | head -n 20 >&2
  grep -h -E "runtime error:|ERROR: (AddressSanitizer|LeakSanitizer)" "$build/ctest.log" "$build/capture.log" | head -n 20 >&2
  status=1
fi
exit "$status"
