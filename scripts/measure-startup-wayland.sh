#!/usr/bin/env bash
# Enter in the setup dialog to the show on the screen, on a bare Xvfb and
# under weston (SDL on Wayland itself, and SDL through XWayland), side by side
# in one run, seen from outside in screenshots: from the key to the first
# screenshot that shows the black of the show's opening covering the screen,
# and to the first that shows the tunnel (its first clock tick, about a second
# after the window opens). Each figure is the median of RUNS (default 5);
# a screenshot takes about 0.05 s here, which bounds the resolution.
#
# Usage: scripts/measure-startup-wayland.sh [RUNS]   (uses build/, made by
# scripts/build.sh)
set -uo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
bin="$(pwd)/build/bin"
[ -x "$bin/pelorama" ] || { echo "build/bin/pelorama is missing: run scripts/build.sh" >&2; exit 1; }
source tests/e2e/lib.sh "$bin" "$(pwd)/build/tests"
source tests/e2e/dialog_common.bash
source tests/e2e/desktop_weston.bash

now() { date +%s.%N; }
# One shot of what the viewer sees: the Xvfb's root, or weston's output.
shot() { if [ -n "$WESTON_WINDOW" ]; then weston_shot "$1"; else import -window root "$1" 2>/dev/null; fi; }

# one_run: prints "BLACK LIT" seconds from Enter.
one_run() {
  local t0 black="" lit="" m
  e2e_workdir
  e2e_start_show
  if [ -n "$WESTON_WINDOW" ]; then weston_wait_dialog; else dlg_wait_dialog; fi
  t0=$(now)
  if [ -n "$WESTON_WINDOW" ]; then weston_key Return; else e2e_key "$DLG_ID" Return; fi
  while [ -z "$lit" ] && kill -0 "$SHOW_PID" 2>/dev/null; do
    shot "$E2E_TMP/m.png"
    m="$(convert "$E2E_TMP/m.png" -chop 0x40 -format '%[fx:maxima]' info:)"
    if [ -z "$black" ] && awk -v m="$m" 'BEGIN {exit !(m < 0.02)}'; then black=$(echo "$(now) - $t0" | bc); fi
    if [ -n "$black" ] && awk -v m="$m" 'BEGIN {exit !(m > 0.2)}'; then lit=$(echo "$(now) - $t0" | bc); fi
  done
  if [ -n "$WESTON_WINDOW" ]; then weston_key_down Escape; else e2e_key_down "$(dlg_show_window 10)" Escape; fi
  e2e_wait_exit 60 >&2
  weston_key_up Escape 2>/dev/null; e2e_key_up Escape
  echo "${black:-nan} ${lit:-nan}"
}

median() { sort -n | awk '{a[NR] = $1} END {printf "%.2f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

measure() {
  local label="$1" i results=()
  for i in $(seq "$runs"); do results+=("$(one_run)"); done
  printf '%-34s black %s s, tunnel %s s (medians of %d)\n' "$label" \
    "$(printf '%s\n' "${results[@]}" | awk '{print $1}' | median)" \
    "$(printf '%s\n' "${results[@]}" | awk '{print $2}' | median)" "$runs"
}

echo "Enter to the show on the screen, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg):"
WESTON_WINDOW=""
e2e_start_xvfb 640x480
measure "bare Xvfb 640 x 480"
kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
rm -f "$E2E_TMP/displayfd"
weston_start 1280x720
SDL_VIDEODRIVER=wayland measure "weston 1280 x 720, SDL on Wayland"
measure "weston 1280 x 720, SDL on XWayland"
