#!/usr/bin/env bash
# Start-up figures of the show with its data, on a virtual X display of our
# own: process start to the setup dialog shown, and PLAY to the first frame
# presented, seen from outside through the X server (bench/startup).
#
# Usage: scripts/measure-startup.sh [RUNS]   (default 7 runs; the first one
# also pays for cold caches). Builds what it needs into build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
build="$(pwd)/${PEL_BENCH_BUILD:-build-bench}"

scripts/install-deps.sh --bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEL_BUILD_BENCHMARKS=ON -DPEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target pelorama show_data startup_probe >/dev/null

tmp="$(mktemp -d /tmp/pelorama-startup-XXXXXX)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The screen is the dialog's start mode, so the fullscreen switch succeeds.
Xvfb -displayfd 8 -screen 0 640x480x24 -nolisten tcp -noreset 8>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display" | tr -d '[:space:]')"

# A working folder with the show's data, so the run logs land there.
cp -r "$build/bin/data" "$tmp/data"
cd "$tmp"
# No sound card here: SDL's dummy driver gives the show a silent device.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export NO_AT_BRIDGE=1
echo "Start-up of pelorama on Xvfb (640x480x24, $(nproc) CPUs), $runs runs:"
"$build/bench/startup_probe" --runs "$runs" "$build/bin/pelorama"
