#!/usr/bin/env bash
# The live show's pace on a virtual X display of our own: frames presented per
# second over the whole run (every SDL_GL_SwapWindow counted by a small
# preloaded wrapper), the spread of the time between swaps, and screenshots at
# 2, 4 and 6 s after PLAY with the share of black pixels in each, next to the
# frames of a 60-frame capture at the clock second each falls in: the clock
# starts with the window, a moment after PLAY, and ticks a second later, so N s
# after PLAY the clock reads N - 1.
#
# Usage: scripts/measure-pace.sh [WIDTHxHEIGHT] [BIN_DIR]
#   WIDTHxHEIGHT  one of the dialog's modes (default 640x480); the display is
#                 made that size, so the show runs fullscreen.
#   BIN_DIR       where pelorama, capture and data/ are (default build/bin).
# Writes its screenshots and a side-by-side sheet to a folder it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
size="${1:-640x480}"
bin="$(cd "${2:-build/bin}" && pwd)"
out="$(mktemp -d /tmp/pelorama-pace-XXXXXX)"
xvfb_pid=""
show_pid=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The wrapper: the time each swap returns, written out when the program ends.
cat >"$out/swap_counter.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#define MAX_SWAPS (1 << 20)
static double stamps[MAX_SWAPS];
static int count;
void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (count < MAX_SWAPS) stamps[count++] = now.tv_sec + now.tv_nsec * 1e-9;
}
__attribute__((destructor)) static void WriteStamps(void) {
  const char* path = getenv("PEL_SWAP_LOG");
  FILE* file = path ? fopen(path, "w") : NULL;
  if (!file) return;
  for (int i = 0; i < count; ++i) fprintf(file, "%.6f\n", stamps[i]);
  fclose(file);
}
EOF
cc -O2 -shared -fPIC -o "$out/swap_counter.so" "$out/swap_counter.c" -ldl

Xvfb -displayfd 8 -screen 0 "${size}x24" -nolisten tcp -noreset 8>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start: $(cat "$out/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$out/display" | tr -d '[:space:]')"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" NO_AT_BRIDGE=1

mkdir -p "$out/work"
cp -r "$bin/data" "$out/work/data"
(cd "$out/work" && PEL_SWAP_LOG="$out/swaps.txt" LD_PRELOAD="$out/swap_counter.so" exec "$bin/pelorama") \
  >"$out/show.out" 2>&1 &
show_pid=$!

find_window() {
  for id in $(xwininfo -root -children 2>/dev/null | awk -v q="\"$1\"" 'index($0, q) {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; return 0; }
  done
  return 1
}
dialog=""
for _ in $(seq 600); do dialog="$(find_window PeloramA)" && break; sleep 0.1; done
[ -n "$dialog" ] || { echo "no setup dialog" >&2; exit 1; }
sleep 0.5
# The resolution's radio button, by its rectangle in dialog units (template 101).
case "$size" in
  640x480) rect="" ;;
  800x600) rect="16 88 44 10" ;;
  1024x768) rect="16 78 48 9" ;;
  1152x864) rect="16 98 48 10" ;;
  *) echo "not a mode of the dialog: $size" >&2; exit 2 ;;
esac
if [ -n "$rect" ]; then
  read -r x y w h <<<"$rect"
  read -r dw dh < <(xwininfo -id "$dialog" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  xdotool mousemove --window "$dialog" $(((2 * x + w) * dw / 286)) $(((2 * y + h) * dh / 380)) click 1
  sleep 0.3
fi
xdotool windowfocus --sync "$dialog" key --clearmodifiers Return
play=$(date +%s.%N)
for second in 2 4 6; do
  sleep "$(awk -v p="$play" -v s="$second" -v now="$(date +%s.%N)" 'BEGIN {d = p + s - now; print (d > 0 ? d : 0)}')"
  import -window root "$out/live-$second.png"
done
for _ in $(seq 1200); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.1; done
wait "$show_pid" || true
show_pid=""

(cd "$bin" && ./capture --resolution "$size" --out "$out/capture" >/dev/null 2>&1)

black() {  # share of pixels whose brightest channel is under 6 %
  convert "$1" -channel RGB -separate -evaluate-sequence max -threshold 6% -format "%[fx:100*(1-mean)]" info:
}
echo "pelorama $size on Xvfb ($(nproc) CPUs, a shared machine), $bin"
sort -n "$out/swaps.txt" >"$out/swaps-sorted.txt"
awk '
  NR == 1 {first = $1}
  {last = $1; per[int($1 - first)]++}
  END {
    dur = last - first
    printf "swaps: %d in %.2f s: %.1f per second over the run\n", NR, dur, (NR - 1) / dur
    min = 1e9; max = 0
    for (s = 0; s < int(dur); s++) { if (per[s] < min) min = per[s]; if (per[s] > max) max = per[s] }
    printf "per whole second: min %d, max %d\n", min, max
  }' "$out/swaps-sorted.txt"
awk 'NR > 1 {printf "%.3f\n", ($1 - prev) * 1000} {prev = $1}' "$out/swaps-sorted.txt" | sort -n >"$out/intervals.txt"
awk '{d[NR] = $1} END {
    printf "between swaps (ms): min %.2f, median %.2f, 95th %.2f, max %.2f\n", d[1], d[int((NR + 1) / 2)], d[int(NR * 0.95)], d[NR]
  }' "$out/intervals.txt"
for second in 2 4 6; do
  printf "%d s after PLAY: black pixels live %5.1f %%, capture at clock %d %5.1f %%\n" "$second" \
    "$(black "$out/live-$second.png")" $((second - 1)) "$(black "$out/capture/frames/second-0$((second - 1)).png")"
done
montage -font DejaVu-Sans -label '%f' "$out"/live-{2,4,6}.png "$out"/capture/frames/second-0{1,3,5}.png -tile 3x2 -geometry +4+4 \
  "$out/live-and-capture.png"
echo "screenshots and $out/live-and-capture.png (live above, capture below)"
