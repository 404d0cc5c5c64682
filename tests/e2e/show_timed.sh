#!/usr/bin/env bash
# The show against the wall clock, as a viewer sees it on a 640 x 480 display
# (fullscreen): its window's frames and screenshots every 40 ms, from the
# first frame drawn to the window going.
# - It opens on black and shows the tunnel from its clock's first tick; the
#   end picture from the 14th tick; black again (the end picture blended away)
#   at the 15th; the window goes at the 16th. The ticks are a second apart, so
#   tunnel to end picture is 13 s, end picture to black 1 s, black to the
#   window gone 1 s and the closing.
# - The whole show, from the window's first picture (its black background
#   when mapped, or its first frame) to the window gone, lasts 14 to 19 s. Its clock
#   starts when the window is created, before the first frame (the set-up in
#   between takes T): the window goes at tick 16, 16 - T s after the first
#   frame, and ticks that fall due during a set-up over a second merge into one,
#   each lost tick adding a second, so 16 + floor(T) - 1 - T > 14 for any T.
#   The upper bound leaves 3 s for ticks a loaded machine merges (it loses one
#   only when the program polls none for over a second); a clock at half pace
#   would take 32 s.
# - Frames are bounded from above only: under Xvfb the display reports no
#   refresh rate, so the backend hands the frame pacer 60 Hz: at most 60
#   frames a second over the show, and over any 2 s of it (by the X server's
#   time stamps).
# Times are judged from what the window shows (DAMAGE events and XGetImage),
# never from the program's state. Runs alone (RUN_SERIAL): it bounds time.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480
e2e_workdir
e2e_end_picture_rgb "$E2E_TMP/end.rgb"
LOG="$E2E_TMP/watch.log"
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_watch_show "$LOG" --every 40 --span 2000 --timeout 120 --end "$E2E_TMP/end.rgb" "$E2E_END_AREA"
e2e_key "$dialog" Return
e2e_watch_wait "$LOG" 120
e2e_wait_exit 30 "the program did not end after its window went"
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
cp "$LOG" "$E2E_TMP/work/watch.txt"  # shown on failure

first=$(e2e_seen "$LOG" first)
gone=$(e2e_seen "$LOG" gone)
tunnel=$(e2e_seen "$LOG" tunnel)
end=$(e2e_seen "$LOG" end "$tunnel")
black=$(e2e_seen "$LOG" black "$end")
echo "first picture $first; tunnel +$(e2e_seconds "$first" "$tunnel") s; end picture +$(e2e_seconds "$first" "$end") s;" \
  "black +$(e2e_seconds "$first" "$black") s; window gone +$(e2e_seconds "$first" "$gone") s"
[ -n "$first" ] || e2e_fail "the show window never drew a frame"
[ -n "$tunnel" ] || e2e_fail "the tunnel never showed"
[ -n "$end" ] || e2e_fail "the end picture never showed after the tunnel"
[ -n "$black" ] || e2e_fail "the end picture did not give way to black before the window went"

# The whole show.
e2e_between "$first" "$gone" 14 19 ||
  e2e_fail "the show lasted $(e2e_seconds "$first" "$gone") s from its window's first picture, not 14 to 19 s"

# What each screenshot shows, in order: black until the tunnel, the tunnel
# until the end picture, the end picture until black, black until the end.
awk -v tunnel="$tunnel" -v end="$end" -v black="$black" '
  $1 != "shot" {next}
  {look = $4 < 0.05 ? "black" : ($5 >= 0 && $5 < 0.12 ? "end" : ($4 > 0.2 ? "tunnel" : "dim"))
   want = $2 < tunnel ? "black" : ($2 < end ? "tunnel" : ($2 < black ? "end" : "black"))
   if (look != want) {printf "at %s the window shows %s (brightest %s, %s from the end picture), not %s\n", $2, look, $4, $5, want; bad = 1; exit}}
  END {exit bad}' "$LOG" >"$E2E_TMP/order" || e2e_fail "$(cat "$E2E_TMP/order")"

# The scenes at their seconds. A screenshot sees a change up to 40 ms (more on
# a loaded machine) after it; the bounds leave half a second either side, and
# the upper ones a further second for a tick the machine merged.
# The opening: the window is black from its first picture, and the program
# draws black frames (t = 0) until the first tick, a second after the clock
# started, shortly before the window was shown. Only a set-up of over a
# second draws none: its ticks merge and the first frame is at t = 1, after
# a second or more of the black window; the first interval is then no tick's
# and is not judged.
opening=$(awk -v t="$tunnel" '$1 == "shot" && $2 < t {f = $3} END {printf "%d", f - 1}' "$LOG")
if [ "$opening" -ge 5 ]; then
  e2e_between "$first" "$tunnel" 0.05 1.5 ||
    e2e_fail "the tunnel came $(e2e_seconds "$first" "$tunnel") s after the window's first picture, not within the first second"
  e2e_between "$tunnel" "$end" 12.5 14.5 ||
    e2e_fail "the end picture came $(e2e_seconds "$tunnel" "$end") s after the tunnel, not 13 s (ticks 1 and 14)"
elif e2e_between "$first" "$tunnel" 0.9 3; then
  echo "no black frame was drawn, after a set-up of $(e2e_seconds "$first" "$tunnel") s: ticks 1 to 14 not timed"
else
  e2e_fail "the show did not open on black: $opening frames drawn before the tunnel, $(e2e_seconds "$first" "$tunnel") s after the window's first picture"
fi
e2e_between "$end" "$black" 0.5 2.0 ||
  e2e_fail "the end picture showed for $(e2e_seconds "$end" "$black") s, not 1 s (ticks 14 and 15)"
e2e_between "$black" "$gone" 0.5 2.5 ||
  e2e_fail "the window went $(e2e_seconds "$black" "$gone") s after the end picture's black, not 1 s (ticks 15 and 16)"

# Frames: no more than the pacer's 60 a second over the whole show, nor over
# any 2 s of it by the X server's time stamps of the drawing (121 frames can
# start and end a 2 s span at 60 Hz; the server stamps the requests it takes
# in at one wake-up alike, so a loaded machine adds a few: 4 more allowed. An
# unpaced llvmpipe draws several hundred a second here).
most=$(awk '$1 == "most" {print $2}' "$LOG")
awk -v first="$first" -v most="$most" '
  $1 == "gone" {total = $3; last = $2}
  END {
    rate = total / (last - first)
    printf "%d frames in %.2f s: %.1f a second; the most within 2 s: %s\n", total, last - first, rate, most
    exit !(rate <= 61 && most != "" && most <= 125)
  }' "$LOG" >"$E2E_TMP/frames"
status=$?
cat "$E2E_TMP/frames"
[ $status -eq 0 ] || e2e_fail "more frames than the display's 60 Hz: $(cat "$E2E_TMP/frames")"
echo "PASS"
