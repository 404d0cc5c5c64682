#!/usr/bin/env bash
# What the show plays, heard through SDL's disk driver (every sample the
# device is fed, as raw 32-bit float stereo at the 44100 Hz it was opened
# with) and compared by sound_match with the shared decoders' render of the
# show's soundtrack:
# - the device is opened (its first samples written) at the end of the set-up,
#   within 2 s of the show window's first picture (0.3 s on an idle machine,
#   up to 1.2 s seen at a load of 85 on 15 cores), and the show's sound starts within
#   half a second of the device's first sample, at
#   its speed and pitch (the best-matching stretch within 0.5% of 1, the
#   seconds' lags drifting under 2 ms a second), and every second of it
#   correlates with the render (0.9 or more; a copy gives 1.000) up to a
#   second before the show window went;
# - the device is fed at 44100 Hz: the samples written over the time it ran
#   (window first seen to program gone) come at 0.7 to 1.1 times that rate (the
#   disk driver sleeps a buffer's length between buffers, so a loaded machine
#   writes a little less; a device at half or twice the rate is far out);
# - the sound ends with the show: at most half a second of it is written after
#   the show window went, and the program is gone within 5 s.
# Runs alone (RUN_SERIAL): the disk driver's pace is the wall clock's.
source "$(dirname "$0")/lib.sh"
SOUND="$E2E_TMP/sound.raw"
MATCH="$E2E_TOOLS_DIR/sound_match"
[ -x "$MATCH" ] || e2e_fail "no sound_match in $E2E_TOOLS_DIR"
e2e_disk_sound "$SOUND"
e2e_start_xvfb 640x480
e2e_workdir
LOG="$E2E_TMP/watch.log"
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_watch_show "$LOG" --every 200 --timeout 120
e2e_key "$dialog" Return
# When the first samples reach the file (the disk driver's first buffer, put
# out through a 4 KB stdio buffer: 12 ms of sound).
deadline=$((SECONDS + 60))
until [ "$(stat -c %s "$SOUND" 2>/dev/null || echo 0)" -ge 4096 ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "no sound reached the device within 60 s of PLAY"
  sleep 0.02
done
began=$(e2e_now)
e2e_watch_wait "$LOG" 120
bytes_gone=$(stat -c %s "$SOUND" 2>/dev/null || echo 0)
e2e_wait_exit 5 "the program played on for more than 5 s after its window went"
exited=$(e2e_now)
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
[ -s "$SOUND" ] || e2e_fail "the disk driver wrote nothing: $(cat "$E2E_TMP/show.out")"
first=$(e2e_seen "$LOG" first)
gone=$(e2e_seen "$LOG" gone)
bytes=$(stat -c %s "$SOUND")

# Seconds of sound at 44100 Hz (8 bytes a frame) written in all, by the window
# going, and after it.
read -r written at_gone after pace < <(awk -v b="$bytes" -v g="$bytes_gone" -v f="$first" -v e="$exited" \
  'BEGIN {s = 44100 * 8; printf "%.3f %.3f %.3f %.3f\n", b / s, g / s, (b - g) / s, b / s / (e - f)}')
echo "sound began $(e2e_seconds "$first" "$began") s after the window's first picture"
e2e_between "$first" "$began" -0.5 2.0 ||
  e2e_fail "the sound began $(e2e_seconds "$first" "$began") s after the show window's first picture, not within 2 s"
echo "sound written: $written s over $(e2e_seconds "$first" "$exited") s ($pace x the rate); $at_gone s by the window going, $after s after"
awk -v p="$pace" 'BEGIN {exit !(p >= 0.7 && p <= 1.1)}' ||
  e2e_fail "the device was fed $written s of 44100 Hz sound in $(e2e_seconds "$first" "$exited") s: not at 44100 Hz"
awk -v a="$after" 'BEGIN {exit !(a <= 0.5)}' || e2e_fail "$after s of sound were played after the show window went"

# The show's sound in every second up to a second before the window went.
heard=$(awk -v g="$at_gone" 'BEGIN {printf "%.2f", g - 1}')
"$MATCH" --raw f32le --rate 44100 --channels 2 --data "$E2E_WORK/data" --sound-seconds "$heard" --max-start 0.5 \
  --min-correlation 0.9 "$SOUND" >"$E2E_TMP/heard.txt" 2>&1
status=$?
cp "$E2E_TMP/heard.txt" "$E2E_WORK/heard.txt"  # shown on failure
grep -E '^(speed|start|drift|end|PASS|FAIL)' "$E2E_TMP/heard.txt"
[ $status -eq 0 ] || e2e_fail "the show's sound was not what the device was fed (sound_match status $status)"
echo "PASS"
