#!/usr/bin/env bash
# On a display whose mode reports 30 Hz (Xorg's dummy driver, 640 x 480 at
# 30 Hz: Xvfb reports no rate at all), the backend hands the frame pacer that
# rate and the show keeps it: at most 30 frames a second over the whole show
# and over any 2 s of it by the X server's time stamps (61 frames can start
# and end a 2 s span at 30 Hz; 4 more for the server stamping the requests of
# one wake-up alike). Frames are bounded from above only. The show still ends
# by itself, 14 to 19 s after its window's first picture (see show_timed.sh).
# Runs alone (RUN_SERIAL): it bounds time.
source "$(dirname "$0")/lib.sh"
e2e_start_xorg_dummy 640 480 30
e2e_workdir
LOG="$E2E_TMP/watch.log"
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_watch_show "$LOG" --every 200 --span 2000 --timeout 120
e2e_key "$dialog" Return
show=$(e2e_wait_window "tavrin/pe") || e2e_fail "no show window"
[ "$(e2e_window_size "$show")" = "640x480" ] || e2e_fail "window is $(e2e_window_size "$show")"
e2e_watch_wait "$LOG" 120
e2e_wait_exit 30 "the program did not end after its window went"
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
cp "$LOG" "$E2E_TMP/work/watch.txt"  # shown on failure

first=$(e2e_seen "$LOG" first)
gone=$(e2e_seen "$LOG" gone)
e2e_between "$first" "$gone" 14 19 ||
  e2e_fail "the show lasted $(e2e_seconds "$first" "$gone") s from its window's first picture, not 14 to 19 s"
most=$(awk '$1 == "most" {print $2}' "$LOG")
awk -v first="$first" -v most="$most" '
  $1 == "gone" {total = $3; last = $2}
  END {
    rate = total / (last - first)
    printf "%d frames in %.2f s: %.1f a second; the most within 2 s: %s\n", total, last - first, rate, most
    exit !(rate <= 31 && most != "" && most <= 65)
  }' "$LOG" >"$E2E_TMP/frames"
status=$?
cat "$E2E_TMP/frames"
[ $status -eq 0 ] || e2e_fail "more frames than the display's 30 Hz: $(cat "$E2E_TMP/frames")"
echo "PASS"
