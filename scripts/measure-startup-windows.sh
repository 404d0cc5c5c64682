#!/usr/bin/env bash
# Start-up of the Windows build under Wine beside the Linux build, on one
# virtual X display of our own (640 x 480 x 24, the dialog's start mode):
#
#  - from outside (bench/startup/startup_probe, as scripts/measure-startup.sh):
#    process start to the dialog shown, PLAY to the show's window mapped and to
#    its first frame; for pelorama on Linux, for pelorama.exe under Wine as it
#    is, and under Wine with its windows not handed to a window manager
#    (HKCU\Software\Wine\X11 Driver, Managed=N). The display has no window
#    manager: Wine waits up to 2 s for one to take each managed window it maps
#    before it unmaps it (the dialog after PLAY), which the second Wine run
#    leaves out;
#  - from inside (bench/startup/startup_steps): each step from PLAY to the
#    first frame (the mode switch, the window, the pixel format, the GL
#    context, the glyph outlines, each picture, the sound device, the
#    soundtrack, the first frames), medians of the runs, Linux and Windows
#    side by side.
#
# Usage: scripts/measure-startup-windows.sh [RUNS]   (default 5). Builds what it
# needs: build-bench/ (Linux, as measure-startup.sh) and build-win32-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs="${1:-5}"
jobs=${PEL_JOBS:-$(nproc)}

scripts/install-deps.sh --bench >/dev/null
scripts/install-deps.sh --windows >/dev/null
scripts/install-deps.sh --wine >/dev/null
libs=$(scripts/build-windows-libs.sh)
# The build machine's programs the Windows build needs (the dialog's resource
# script), as scripts/build-windows.sh makes them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target dialog_rc >/dev/null
linux="$root/build-bench"
win="$root/build-win32-bench"
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEL_BUILD_BENCHMARKS=ON -DPEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$linux" -j"$jobs" --target pelorama show_data startup_probe startup_steps >/dev/null
cmake -S . -B "$win" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DPEL_WIN32_LIBS_DIR="$libs" -DPEL_HOST_BIN_DIR="$root/build/bin" -DPEL_BUILD_TESTS=OFF \
  -DPEL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$win" -j"$jobs" --target pelorama startup_steps >/dev/null

source "$root/tests/win32/wine_prefix.bash"
tmp="$(mktemp -d /tmp/pelorama-startup-win-XXXXXX)"
xvfb_pid=""
cleanup() {
  for prefix in "$tmp/prefix" "$tmp/prefix-unmanaged"; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 8 -screen 0 640x480x24 -nolisten tcp -noreset 8>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display" | tr -d '[:space:]')"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" NO_AT_BRIDGE=1

# Two prefixes of their own, the second with unmanaged windows; an ALSA null
# sound device; each prefix's server kept running between the runs, so no run
# pays for starting it.
wine_copy_prefix "$tmp/prefix"
wine_copy_prefix "$tmp/prefix-unmanaged"
export HOME="$tmp/home"
wine_home "$HOME" null
for prefix in "$tmp/prefix" "$tmp/prefix-unmanaged"; do
  WINEPREFIX="$prefix" wineserver -p
  WINEPREFIX="$prefix" wine cmd /c exit >/dev/null 2>&1
done
WINEPREFIX="$tmp/prefix-unmanaged" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1
for kind in managed unmanaged; do
  prefix="$tmp/prefix"
  [ "$kind" = unmanaged ] && prefix="$tmp/prefix-unmanaged"
  printf '#!/bin/sh\nWINEPREFIX="%s" exec wine "%s" "$@"\n' "$prefix" "$win/bin/pelorama.exe" >"$tmp/wine-$kind"
  printf '#!/bin/sh\nWINEPREFIX="%s" exec wine "%s" "$@"\n' "$prefix" "$win/bin/startup_steps.exe" \
    >"$tmp/steps-$kind"
  chmod +x "$tmp/wine-$kind" "$tmp/steps-$kind"
done

# A working folder with the show's data, so the run logs land there.
mkdir -p "$tmp/work"
cp -r "$linux/bin/data" "$tmp/work/data"
cd "$tmp/work"

echo "Start-up seen from outside, Xvfb 640x480x24 without a window manager, $(nproc) CPUs, $runs runs each."
echo "== pelorama (Linux)"
"$linux/bench/startup_probe" --runs "$runs" "$linux/bin/pelorama" | grep -v '^targets'
echo "== pelorama.exe under Wine $(wine --version | sed 's/^wine-//')"
"$linux/bench/startup_probe" --runs "$runs" "$tmp/wine-managed" | grep -v '^targets'
echo "== pelorama.exe under Wine, its windows not handed to a window manager (Managed=N)"
"$linux/bench/startup_probe" --runs "$runs" "$tmp/wine-unmanaged" | grep -v '^targets'

# steps PROGRAM: the medians of each step's milliseconds over the runs, one
# "STEP MILLISECONDS" line each, in the steps' order.
steps() {
  local run
  for run in $(seq "$runs"); do
    "$1" >"$tmp/steps.out" 2>"$tmp/steps.err" || { echo "$1 failed: $(cat "$tmp/steps.err")" >&2; continue; }
    tr -d '\r' <"$tmp/steps.out" | grep -E '^[A-Za-z].* [0-9.]+$' | sed "s/^/$run /" || true
  done |
    awk '{ name = $2; for (i = 3; i < NF; ++i) name = name " " $i
           if (!(name in seen)) { seen[name] = 1; order[++n] = name }
           values[name] = values[name] " " $NF }
         END { for (k = 1; k <= n; ++k) {
                 m = split(substr(values[order[k]], 2), v, " ")
                 for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
                 median = m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
                 printf "%s\t%.1f\n", order[k], median } }'
}
steps "$linux/bench/startup_steps" >"$tmp/steps-linux.txt"
steps "$tmp/steps-unmanaged" >"$tmp/steps-wine.txt"
echo
echo "Steps from PLAY to the first frame, seen from inside (median ms of $runs runs each):"
printf '%-28s %10s %10s %10s\n' step Linux Wine Wine-Linux
# In the steps' order; both runs take the same steps under the same names.
while IFS=$'\t' read -r name wine_ms; do
  linux_ms="$(awk -F'\t' -v n="$name" '$1 == n {print $2}' "$tmp/steps-linux.txt")"
  [ -n "$linux_ms" ] || linux_ms=-
  diff="-"
  [ "$linux_ms" != - ] && diff="$(awk -v a="$wine_ms" -v b="$linux_ms" 'BEGIN {printf "%+.1f", a - b}')"
  printf '%-28s %10s %10s %10s\n' "$name" "$linux_ms" "$wine_ms" "$diff"
done <"$tmp/steps-wine.txt"
