#!/usr/bin/env bash
# show_heard_and_seen.sh - the whole show of the real pelorama.exe under Wine,
# heard and watched as a viewer would, against the wall clock: fullscreen on
# a 640 x 480 display, PLAY, then what the sound device played (a PulseAudio
# null sink that plays in real time, recorded; see pulse_sink.bash), what the
# screen showed (screenshots, each stamped with the monotonic clock before and
# after it was taken) and when the system presented the frames (Wine's own
# trace of the buffer swaps, stamped with the raw monotonic clock). Nothing
# is read from the program's state.
#
# Seen: the first second black, the tunnel from the clock's first tick (within
# a second of the first frame: the clock starts with the window, before it),
# the end picture (data/end.jpg, scaled as the window shows it) thirteen ticks
# later, black one tick after that, and the last frame fifteen ticks after
# the tunnel's first: 15 to 16 s after the first frame. Frames no faster than
# the display's refresh (60 Hz: Xvfb reports none).
# Heard: the soundtrack, compared with the shared decoders' render of the
# show's data (sound_match, by cross-correlation: the best stretch of its
# first 3 s within 0.5% of 1, each second correlating 0.6 or more within
# 50 ms, drifting under 2 ms a second), from the first frame (its start heard
# from 1 s before to 0.5 s after it) to the last; silence (under -60 dBFS)
# from a third of a second after the process ended. The silence Wine puts in
# when it is late for the device is cut out first and bounded: 0.5 s at a
# time, 1 s in all.
#
# Each moment seen is bracketed by the shots around it: from the start of the
# shot before the one that shows it to the end of that one; a bound fails only
# when the whole bracket is outside it. Between ticks the bounds keep 0.4 s
# below and 0.5 s above a whole number of seconds (Wine's stamps lag a little
# on a loaded machine; a scene at the wrong second, or a clock at half pace,
# is a whole second or more off). Ticks that fall due while the program does
# not look at its queue count once, so a loaded machine could lengthen the
# show: only by whole seconds, and only when the frames stopped for that long
# (the longest time between two swaps in the trace), which widens the upper
# bounds by as much.
#
# Faults made by hand, each failing it: the mixer silent after 8 s ("fell
# silent ... 9.6 s in 1 gaps"); waveOut opened at 22050 Hz ("plays at 0.500 x
# its speed"); a timer of 2000 ms ("the tunnel came 1.34 s after the first
# frame"); the end picture from clock second 13 ("came 11.92 s after the
# tunnel"); the tunnel from second 2 (slide 1 is then the first lit shot: "no
# dark far end"); the pacer handed 120 Hz ("128 within a second").
#
# Run as: show_heard_and_seen.sh BIN_DIR TOOLS_DIR, with E2E_OVERLAY naming
# tests/win32/e2e_overlay.bash (TOOLS_DIR holds sound_match).
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../e2e/lib.sh"
source "$here/pulse_sink.bash"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "run with E2E_OVERLAY=tests/win32/e2e_overlay.bash"
SOUND_MATCH="$E2E_TOOLS_DIR/sound_match"
[ -x "$SOUND_MATCH" ] || e2e_fail "no $SOUND_MATCH"

heard_cleanup() {
  pulse_stop
  win32_cleanup
}
trap heard_cleanup EXIT

# now: the monotonic clock in seconds (10 ms steps).
now() { local up _; read -r up _ </proc/uptime; echo "$up"; }
# raw_clock_offset: the monotonic clock less the raw one (not slewed by the
# time daemon), which Wine stamps its trace with: apart by some 90 us a second
# since the machine started, steady over a show. Through the system call
# itself (x86-64's clock_gettime, 228): perl-base has no clock module.
raw_clock_offset() {
  perl -e 'sub t { my $b = "\0" x 16; syscall(228, $_[0], $b) == 0 or die "clock_gettime: $!\n";
                   my ($s, $ns) = unpack("q q", $b); return $s + $ns / 1e9 }
           my $m = t(1); my $r = t(4); printf "%.4f\n", $m - $r'
}
# calc EXPRESSION: awk's arithmetic, with three decimals.
calc() { awk "BEGIN {printf \"%.3f\", $1}"; }
# holds CONDITION: whether an awk condition holds.
holds() { awk "BEGIN {exit !($1)}"; }

pulse_start "$E2E_TMP/pulse" || e2e_fail "no PulseAudio server"
wine_use_pulse "$WINEPREFIX" || e2e_fail "the prefix names no ALSA driver to replace"
e2e_start_xvfb 640x480
e2e_workdir
HEARD="$E2E_TMP/heard.raw"
pulse_record "$HEARD" || e2e_fail "the sink's monitor cannot be recorded"

# The program as e2e_overlay.bash starts it, with Wine's trace of its swaps
# kept apart, and the fifth of a second of buffer a sound card has (Wine's
# own is 15 ms, which its feeding thread misses on a loaded machine: the
# sound then breaks up whatever the program does).
TRACE="$E2E_TMP/trace.txt"
(cd "$E2E_WORK" && HOME="$WINE_HOME" WINEDEBUG=+timestamp,+wgl PULSE_LATENCY_MSEC=200 \
  exec wine "$E2E_BIN_DIR/pelorama.exe") >"$E2E_TMP/show.out" 2>"$TRACE" &
SHOW_PID=$!
dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_key "$dialog" Return

# Screenshots until the process ends, one line each: NUMBER BEFORE AFTER
# RECORDING_BYTES (the recording's length right after, which ties it to the
# clock).
SHOTS="$E2E_TMP/shots"
mkdir -p "$SHOTS"
n=0
deadline=$(calc "$(now) + 120")
while kill -0 "$SHOW_PID" 2>/dev/null; do
  holds "$(now) < $deadline" || e2e_fail "the show did not end within 120 s"
  before=$(now)
  import -window root -resize 160x120 -depth 8 "$SHOTS/$n.ppm" 2>/dev/null || rm -f "$SHOTS/$n.ppm"
  echo "$n $before $(now) $(stat -c %s "$HEARD")" >>"$SHOTS/times"
  n=$((n + 1))
done
exited=$(now)
wait "$SHOW_PID"
SHOW_STATUS=$?
SHOW_PID=""
# Two seconds more of what the sink plays, for the silence after.
until holds "$(now) >= $exited + 2"; do sleep 0.1; done
pulse_stop_recording
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"

# --- the frames the system presented ------------------------------------------
# FIRST and LAST on the monotonic clock, and STALL: the longest time between
# two swaps, in whole seconds (the ticks that could have merged meanwhile).
offset=$(raw_clock_offset) || e2e_fail "no raw clock"
read -r swaps first last stall < <(awk -F: -v o="$offset" '/:trace:wgl:glxdrv_wglSwapBuffers/ {
    t = $1 + o; if (!n++) f = t; else if (t - l > g) g = t - l; l = t }
  END {printf "%d %.3f %.3f %d\n", n, f, l, g}' "$TRACE")
[ "${swaps:-0}" -gt 1 ] || e2e_fail "no swaps in Wine's trace"
# The most swaps within any second once the pacer has taken up the pace
# (after at most 31 unpaced ones): only a machine fast enough to render more
# can show too many (the cheap frames of the first and last seconds will, on
# a machine not too loaded).
most=$(awk -F: '/:trace:wgl:glxdrv_wglSwapBuffers/ {t[n++] = $1}
  END {j = 0; for (i = 31; i < n; i++) {while (j < n && t[j] < t[i] + 1) j++; if (j - i > m) m = j - i}; print m + 0}' \
  "$TRACE")
echo "frames: $swaps presented over $(calc "$last - $first") s, $(calc "($swaps - 1) / ($last - $first)") a second, at most $most within a second; the longest pause between two $stall s (whole seconds)"
# The pacer presents at most one frame a refresh of 60 Hz: 61 refreshes fall
# within a second, 62 swaps with a frame's jitter in when each is asked for,
# and Wine's time stamps lag by up to a fifth of a second on a loaded machine
# (its tick count; 311 swaps were stamped within 5 s there, at 60 Hz): at most
# 75 (a pacer at 120 Hz gave 128, an unpaced one hundreds).
holds "$most <= 75 && $swaps <= 60 * ($last - $first) + 32 + 12" ||
  e2e_fail "$swaps frames in $(calc "$last - $first") s, $most within a second: faster than the display's 60 Hz"

# --- what the screen showed -----------------------------------------------------
# SHOT BEFORE AFTER MEAN MAXIMA MIDDLE, in the order taken; MIDDLE is the mean
# of the frame's middle, where the tunnel's far end is a black disc.
shot_files() { awk '{print $1}' "$SHOTS/times" | while read -r s; do [ -f "$SHOTS/$s.ppm" ] && echo "$s.ppm"; done; }
(cd "$SHOTS" && convert $(shot_files) -format '%t %[fx:mean] %[fx:maxima]\n' info: >looks &&
  convert $(shot_files) -crop 20x20+70+50 -format '%t %[fx:mean]\n' info: >middles) ||
  e2e_fail "the screenshots cannot be read"
join <(sort -k1,1 "$SHOTS/times") <(sort -k1,1 "$SHOTS/looks") | join - <(sort -k1,1 "$SHOTS/middles") |
  awk '{print $1, $2, $3, $5, $6, $7}' | sort -n -k1,1 >"$SHOTS/seen"
# The end picture as the window shows it (as capture_run.sh works it out: 5.4
# x 4.2 units at distance 10 over a 4:3 frame, 626 x 487 pixels, the middle
# 480 rows of it), at the screenshots' size.
convert -size 640x480 xc:black \( "$E2E_WORK/data/end.jpg" -resize '626x487!' -gravity center \
  -crop 626x480+0+0 +repage \) -gravity center -composite -resize 160x120 -depth 8 "$E2E_TMP/end-expected.ppm"
# end_like SHOT: the shot's root-mean-square difference from the end picture.
end_like() {
  compare -metric RMSE "$SHOTS/$1.ppm" "$E2E_TMP/end-expected.ppm" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
# onset AFTER CONDITION: "SHOT LOW HIGH" for the first shot taken after the
# clock reading AFTER whose look (awk: m mean, x maxima, c middle) meets the
# condition; the moment it shows came between LOW and HIGH.
onset() {
  awk -v after="$1" '{m = $4; x = $5; c = $6} $2 > after && ('"$2"') {print $1, (p ? p : $2), $3; exit} {p = $2}' \
    "$SHOTS/seen"
}
# within LOW HIGH MIN MAX: whether an interval known to lie between LOW and
# HIGH can be between MIN and MAX.
within() { holds "$2 >= $3 && $1 <= $4"; }

# The tunnel: the first lit shot after the first frame, its far end dark,
# within the first second. When black shots came between the first frame and
# it, the clock's first tick came after the first frame and the tunnel marks
# it; when the set-up took longer than a second the first frame already shows
# the tunnel, and the later ticks are timed from the end picture and the last
# frame alone.
read -r tunnel tunnel_lo tunnel_hi < <(onset "$first" "x > 0.2")
[ -n "$tunnel" ] || e2e_fail "nothing lit was seen after the first frame"
black_before=$(awk -v f="$first" -v t="$tunnel" '$2 > f && $1 < t' "$SHOTS/seen" | wc -l)
echo "tunnel: first seen $(calc "$tunnel_lo - $first") to $(calc "$tunnel_hi - $first") s after the first frame ($black_before black shots before it)"
within "$(calc "$tunnel_lo - $first")" "$(calc "$tunnel_hi - $first")" -1 1.25 ||
  e2e_fail "the tunnel came $(calc "$tunnel_lo - $first") s after the first frame, not in its first second"
# (A tumbling model can pass in front of the far end: one of the first three
# lit shots shows it.)
holds "$(awk -v s="$tunnel" '$1 >= s && n++ < 3 && $6 < 0.1 && $4 > 0.1 {seen = 1} END {print seen + 0}' \
  "$SHOTS/seen")" || e2e_fail "the first lit shots ($tunnel on) show no dark far end in a lit frame: not the tunnel"
holds "$(end_like "$tunnel") > 0.2" || e2e_fail "the first lit shot ($tunnel) is the end picture"
# since_tunnel MIN: MIN, the least an interval from the tunnel's first shot
# may be, when that shot marks the first tick; otherwise no least.
since_tunnel() { if [ "$black_before" -gt 0 ]; then calc "$1"; else echo -99; fi; }

# The end picture (clock second 14): the first shot after the tunnel's first
# second that looks like it; black in the next second (15: drawn, but blended
# away); the last frame on the sixteenth tick.
end=""
while read -r shot at _; do
  holds "$at > $tunnel_hi + 1" || continue
  rmse=$(end_like "$shot")
  holds "$rmse < 0.12" && { end="$shot"; break; }
done <"$SHOTS/seen"
[ -n "$end" ] || e2e_fail "the end picture was never seen (data/end.jpg scaled: $E2E_TMP/end-expected.ppm)"
read -r _ end_lo end_hi < <(onset "$tunnel_hi" "\$1 == $end")
read -r _ black_lo black_hi < <(onset "$end_hi" "m < 0.01 && x < 0.1")
[ -n "$black_lo" ] || e2e_fail "the end picture never gave way to black"
echo "end picture: first seen $(calc "$end_lo - $tunnel_hi") to $(calc "$end_hi - $tunnel_lo") s after the tunnel (difference $rmse), black $(calc "$black_lo - $end_hi") to $(calc "$black_hi - $end_lo") s later, the last frame $(calc "$last - $black_hi") to $(calc "$last - $black_lo") s after that"
within "$(calc "$end_lo - $tunnel_hi")" "$(calc "$end_hi - $tunnel_lo")" "$(since_tunnel 12.6)" "$(calc "13.5 + $stall")" ||
  e2e_fail "the end picture came $(calc "$end_lo - $tunnel_hi") s after the tunnel, not 13 clock seconds"
within "$(calc "$black_lo - $end_hi")" "$(calc "$black_hi - $end_lo")" 0.6 "$(calc "1.5 + $stall")" ||
  e2e_fail "the end picture showed for $(calc "$black_hi - $end_lo") s, not its one clock second"
within "$(calc "$last - $black_hi")" "$(calc "$last - $black_lo")" 0.6 "$(calc "1.5 + $stall")" ||
  e2e_fail "the last frame came $(calc "$last - $black_lo") s after the end picture went, not one clock second"

# The show ends by itself: the last frame fifteen ticks after the tunnel's
# first, 15-16 s after the first frame, less the time the set-up took past
# the window's first second (the clock starts with the window): 14 s at the
# least for a set-up of up to two seconds, as a loaded two-core machine takes.
echo "end: the last frame $(calc "$last - $first") s after the first, $(calc "$last - $tunnel_hi") to $(calc "$last - $tunnel_lo") s after the tunnel; the process ended $(calc "$exited - $last") s after the last frame"
within "$(calc "$last - $tunnel_hi")" "$(calc "$last - $tunnel_lo")" "$(since_tunnel 14.6)" "$(calc "15.5 + $stall")" ||
  e2e_fail "the last frame came $(calc "$last - $tunnel_hi") s after the tunnel, not 15 clock seconds"
holds "$last - $first >= 14 && $last - $first <= 16.5 + $stall" ||
  e2e_fail "the show's frames lasted $(calc "$last - $first") s, not 14-16.5 s"
# Without a window manager Wine waits 2 s for one at the close.
holds "$exited - $last <= 4" || e2e_fail "the process ended $(calc "$exited - $last") s after the show's last frame"

# --- what the sound device played ------------------------------------------------
# The recording's position 0 on the clock: each shot's end less the
# recording's length right after, the median of them (the recorder writes
# every 20 ms; a moment's delay between reading the clock and the length
# makes a few of them far off).
rec_zero=$(awk '$4 > 0 {printf "%.4f\n", $3 - $4 / 176400}' "$SHOTS/times" | sort -n |
  awk '{v[NR] = $1} END {if (NR) printf "%.3f", v[int((NR + 1) / 2)]}')
[ -n "$rec_zero" ] || e2e_fail "the recording did not grow while the show ran"
exit_in_rec=$(calc "$exited - $rec_zero")
# The silence the sound system still puts in when the program is late is cut
# out and bounded (a listener hears it); the silence after the process kept.
read -r _ sound_in_rec _ gap_count gap_seconds gap_longest < <(perl "$here/drop_gaps.pl" "$HEARD" \
  "$E2E_TMP/heard-whole.raw" "$(calc "$first - $rec_zero - 2")" "$exit_in_rec")
[ -n "$gap_longest" ] || e2e_fail "the recording cannot be read"
echo "sound: $gap_count gaps of silence while the process ran, $gap_seconds s in all, the longest $gap_longest s"
holds "$gap_longest <= 0.5 && $gap_seconds <= 1" ||
  e2e_fail "the sound fell silent while the process ran: $gap_seconds s in $gap_count gaps, the longest $gap_longest s"
# The show's sound from its start to the show's last frame, then silence from
# the process's end (a third of a second for what the sink still held) to the
# recording's end.
"$SOUND_MATCH" --data "$E2E_WORK/data" --raw s16le --rate 44100 --channels 2 --max-start 600 \
  --sound-seconds "$(awk -v l="$last" -v f="$first" 'BEGIN {print int(l - f)}')" \
  --silence-after "$(calc "$exit_in_rec - $gap_seconds - $sound_in_rec + 0.3")" \
  "$E2E_TMP/heard-whole.raw" >"$E2E_TMP/sound-match.txt" 2>&1
status=$?
cat "$E2E_TMP/sound-match.txt"
[ "$status" -eq 0 ] || e2e_fail "the sound is not the show's, or it outlasted the process (above)"
# It starts with the show: with the first frame, or a little before it (the
# sound starts as the renderer's set-up ends).
start=$(sed -n "s/^start: the show's sound begins \([0-9.]*\) s into the recording.*/\1/p" "$E2E_TMP/sound-match.txt")
[ -n "$start" ] || e2e_fail "sound_match said nothing of the sound's start"
echo "sound: the soundtrack's start heard $(calc "$rec_zero + $start - $first") s after the first frame"
holds "$rec_zero + $start - $first >= -1 && $rec_zero + $start - $first <= 0.5" ||
  e2e_fail "the soundtrack began $(calc "$rec_zero + $start - $first") s after the first frame, not with it"
echo "PASS"
