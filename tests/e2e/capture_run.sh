# capture_run.sh - the capture tool end to end: options and their errors, a
# missing data folder, two captures of the same inputs giving the same frames,
# what three of those frames show, exactly N frames per clock tick, the video and its soundtrack, the chosen
# mode and the FPS line, a capture without the video, and a missing ffmpeg.
# Needs no display.
# Run as: bash capture_run.sh BIN_DIR TOOLS_DIR
source "$(dirname "$0")/lib.sh"
unset DISPLAY WAYLAND_DISPLAY

CAPTURE="$E2E_BIN_DIR/capture"
[ -x "$CAPTURE" ] || e2e_fail "no capture program in $E2E_BIN_DIR"
e2e_workdir
[ -d "$E2E_WORK/data" ] || e2e_fail "no show data in $E2E_BIN_DIR/data"

# run_capture LOG ARGS...: capture in the work folder; its status in STATUS.
run_capture() {
  local log="$1"
  shift
  (cd "$E2E_WORK" && exec "$CAPTURE" "$@") >"$E2E_TMP/$log.out" 2>"$E2E_TMP/$log.err"
  STATUS=$?
}

# png_size FILE: WIDTHxHEIGHT from the PNG header.
png_size() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N8 "$1"))
  [ ${#bytes[@]} -eq 8 ] || return 1
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# digests_at DIGESTS SECOND: the digests of the frames drawn at that clock
# second (lines read "frame 000012  t =  3 s  fnv1a64 0123...").
digests_at() { awk -v s="$2" '$5 == s {print $8}' "$1"; }

# --- options -----------------------------------------------------------------
run_capture help --help
[ "$STATUS" -eq 0 ] || e2e_fail "--help ended with $STATUS"
for option in --out --frames-per-tick --resolution --fps-line --no-video --help; do
  grep -q -- "$option" "$E2E_TMP/help.out" || e2e_fail "--help does not list $option"
done

# Each bad command line is refused with a reason and the usage, and writes nothing.
while IFS='|' read -r args reason; do
  # shellcheck disable=SC2086
  run_capture bad --out "$E2E_TMP/bad-out" $args
  [ "$STATUS" -eq 2 ] || e2e_fail "'$args' ended with $STATUS, not 2"
  grep -q "$reason" "$E2E_TMP/bad.err" || e2e_fail "'$args' does not say \"$reason\": $(cat "$E2E_TMP/bad.err")"
  grep -q "usage: capture" "$E2E_TMP/bad.err" || e2e_fail "'$args' shows no usage"
  [ ! -e "$E2E_TMP/bad-out" ] || e2e_fail "'$args' wrote output"
done <<'EOF'
--frames-per-tick 3|even number
--frames-per-tick 0|even number
--frames-per-tick abc|even number
--frames-per-tick|needs a value
--resolution 1025x864|even sides from 2 up to 3840x2160
--resolution 640|even sides from 2 up to 3840x2160
--fps-line=1|takes no value
--loop|unknown option
EOF

# --- no data folder ------------------------------------------------------------
mkdir -p "$E2E_TMP/empty"
(cd "$E2E_TMP/empty" && exec "$CAPTURE" --frames-per-tick 2) >"$E2E_TMP/nodata.out" 2>"$E2E_TMP/nodata.err"
STATUS=$?
[ "$STATUS" -eq 1 ] || e2e_fail "without data/ the capture ended with $STATUS, not 1"
grep -q "no data/ folder in $E2E_TMP/empty" "$E2E_TMP/nodata.err" ||
  e2e_fail "without data/ the capture does not say so: $(cat "$E2E_TMP/nodata.err")"
[ ! -e "$E2E_TMP/empty/out" ] || e2e_fail "without data/ the capture still wrote out/"

# --- two captures of the same inputs -------------------------------------------
N=4
for run in first second; do
  run_capture "$run" --frames-per-tick $N --out "$E2E_TMP/$run"
  [ "$STATUS" -eq 0 ] || e2e_fail "the $run capture ended with $STATUS: $(cat "$E2E_TMP/$run.err")"
done
FIRST="$E2E_TMP/first"
SECOND="$E2E_TMP/second"
for second in $(seq -w 0 15); do
  f="frames/second-$second.png"
  [ -f "$FIRST/$f" ] || e2e_fail "no $f"
  cmp -s "$FIRST/$f" "$SECOND/$f" || e2e_fail "$f differs between two captures of the same inputs"
  [ "$(png_size "$FIRST/$f")" = "640x480" ] || e2e_fail "$f is $(png_size "$FIRST/$f"), not 640x480"
done
cmp -s "$FIRST/frames/frame-digests.txt" "$SECOND/frames/frame-digests.txt" ||
  e2e_fail "the frame digests differ between two captures: $(diff "$FIRST/frames/frame-digests.txt" "$SECOND/frames/frame-digests.txt" | head)"
cmp -s "$FIRST/soundtrack.wav" "$SECOND/soundtrack.wav" || e2e_fail "the soundtrack differs between two captures"

# Exactly N frames at each clock second 0..15, then the one frame of the pass
# that sees the sixteenth tick.
DIGESTS="$FIRST/frames/frame-digests.txt"
for second in $(seq 0 15); do
  count=$(digests_at "$DIGESTS" "$second" | wc -l)
  [ "$count" -eq $N ] || e2e_fail "clock second $second holds $count frames, not $N"
done
[ "$(digests_at "$DIGESTS" 16 | wc -l)" -eq 1 ] || e2e_fail "not exactly one frame at clock 16"
[ "$(wc -l <"$DIGESTS")" -eq $((16 * N + 1)) ] || e2e_fail "$(wc -l <"$DIGESTS") frames, not $((16 * N + 1))"
# The show opens on black (all frames of second 0 alike) and then moves.
[ "$(digests_at "$DIGESTS" 0 | sort -u | wc -l)" -eq 1 ] || e2e_fail "the frames of clock second 0 are not all alike"
[ "$(digests_at "$DIGESTS" 1 | sort -u | wc -l)" -eq $N ] || e2e_fail "the tunnel does not move from frame to frame"
[ "$(digests_at "$DIGESTS" 0 | head -n1)" != "$(digests_at "$DIGESTS" 5 | head -n1)" ] ||
  e2e_fail "second 5 looks like second 0"

# What one frame shows, measured as a viewer would, the expected sizes worked
# out from the scene's numbers and the projection (45 degrees vertically, 480
# rows: a thing of size s at distance d spans s / d * 240 / tan(22.5 degrees)
# pixels). The kept frame of a second is its middle one, N/2 frames in.
# Second 0: black. Second 1: the eye has moved N/2 times 0.3 into the tunnel
# and looks down it at its open far end, 70 - 0.15 N ahead: a black disc of
# the tunnel's radius, 10, ringed by the lit wall, measured from the middle
# down and to the left. Second 14: the end picture, 5.4 x 4.2 units at
# distance 10 over a 4:3 frame (626 x 487 pixels, the middle 480 rows of it on
# the frame), alike to data/end.jpg stretched so (a root-mean-square
# difference of 0.06 here; another second or the picture upside down: 0.3).
FRAMES="$FIRST/frames"
[ "$(convert "$FRAMES/second-00.png" -format '%[fx:maxima]' info:)" = "0" ] || e2e_fail "second 0 is not black"
first_lit() {  # first_lit PNG CROP [-flop]: pixels from the crop's start to the first lit one
  convert "$1" -crop "$2" +repage ${3:-} txt:- |
    awk -F'[()]' 'NR > 1 {split($2, c, ","); if (c[1] > 40 || c[2] > 40 || c[3] > 40) {print NR - 2; exit}}'
}
disc=$(awk -v n=$N 'BEGIN {printf "%.1f", 10 / (70 - 0.15 * n) * 240 / (sin(atan2(1, 1) / 2) / cos(atan2(1, 1) / 2))}')
for crop in "1x240+320+240" "240x1+80+240 -flop"; do
  # shellcheck disable=SC2086
  seen=$(first_lit "$FRAMES/second-01.png" $crop)
  awk -v s="${seen:-999}" -v e="$disc" 'BEGIN {d = s + 0.5 - e; exit !(d < 3 && d > -3)}' ||
    e2e_fail "second 1: the tunnel's far end measures ${seen:-no} pixels from the middle ($crop), not $disc"
done
convert "$FRAMES/second-14.png" -crop 626x480+7+0 +repage "$E2E_TMP/end-seen.png"
convert "$E2E_WORK/data/end.jpg" -resize '626x487!' -gravity center -crop 626x480+0+0 +repage "$E2E_TMP/end-expected.png"
rmse=$(compare -metric RMSE "$E2E_TMP/end-seen.png" "$E2E_TMP/end-expected.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
awk -v r="$rmse" 'BEGIN {exit !(r < 0.12)}' || e2e_fail "second 14 does not show the end picture (difference $rmse)"

# The contact sheet, the video and its sound.
[ -s "$FIRST/contact-sheet.png" ] || e2e_fail "no contact sheet"
sheet_size="$(png_size "$FIRST/contact-sheet.png")"
[ "${sheet_size%x*}" -ge 1280 ] || e2e_fail "the contact sheet is only $sheet_size"
grep -q "contact sheet: $FIRST/contact-sheet.png" "$E2E_TMP/first.out" || e2e_fail "the capture does not say where the sheet is"
grep -q "video: *$FIRST/pelorama.mp4" "$E2E_TMP/first.out" || e2e_fail "the capture does not say where the video is"
[ -s "$FIRST/pelorama.mp4" ] || e2e_fail "no video"
if command -v ffprobe >/dev/null; then
  probe() { ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=nw=1:nk=1 "$FIRST/pelorama.mp4"; }
  [ "$(probe v codec_name)" = "h264" ] || e2e_fail "the video is $(probe v codec_name), not H.264"
  [ "$(probe v pix_fmt)" = "yuv420p" ] || e2e_fail "the video's pixels are $(probe v pix_fmt), not yuv420p"
  [ "$(probe v r_frame_rate)" = "$N/1" ] || e2e_fail "the video runs at $(probe v r_frame_rate), not $N/1"
  [ "$(probe v nb_frames)" = "$((16 * N + 1))" ] || e2e_fail "the video holds $(probe v nb_frames) frames"
  [ "$(probe a codec_name)" = "aac" ] || e2e_fail "the video's sound is '$(probe a codec_name)', not AAC"
  # Another decoder reads our PNG files whole.
  for png in "$FIRST/contact-sheet.png" "$FIRST/frames/second-05.png"; do
    ffmpeg -v error -i "$png" -f null - 2>"$E2E_TMP/png.err" && [ ! -s "$E2E_TMP/png.err" ] ||
      e2e_fail "ffmpeg cannot decode $png: $(cat "$E2E_TMP/png.err")"
  done
  # The soundtrack is not silence: its loudest moment is well above the floor.
  peak=$(ffmpeg -hide_banner -nostats -i "$FIRST/pelorama.mp4" -map 0:a -af volumedetect -f null - 2>&1 |
    awk '/max_volume/ {print int($5)}')
  [ -n "$peak" ] && [ "$peak" -gt -30 ] || e2e_fail "the video's sound peaks at ${peak:-?} dB: silent"
fi

# --- another mode, with the FPS line --------------------------------------------
run_capture fps --frames-per-tick 2 --resolution 800x600 --fps-line --out "$E2E_TMP/fps"
[ "$STATUS" -eq 0 ] || e2e_fail "the 800x600 capture ended with $STATUS: $(cat "$E2E_TMP/fps.err")"
[ "$(png_size "$E2E_TMP/fps/frames/second-03.png")" = "800x600" ] || e2e_fail "--resolution 800x600 gave other frames"
run_capture fpsoff --frames-per-tick 2 --resolution 800x600 --out "$E2E_TMP/fpsoff"
[ "$STATUS" -eq 0 ] || e2e_fail "the 800x600 capture without the FPS line ended with $STATUS"
# The FPS line is drawn from the first frame on (the show is black there
# without it) and in every second after.
for second in 0 5 12; do
  [ "$(digests_at "$E2E_TMP/fps/frames/frame-digests.txt" $second | head -n1)" != \
    "$(digests_at "$E2E_TMP/fpsoff/frames/frame-digests.txt" $second | head -n1)" ] ||
    e2e_fail "--fps-line changes nothing in the first frame of clock second $second"
done
# The run logs of the show are there, as a real run writes them.
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"

# --- without the video -----------------------------------------------------------
# The same frames, the sheet and the soundtrack, and no ffmpeg asked for.
(cd "$E2E_WORK" && PATH=/nonexistent exec "$CAPTURE" --frames-per-tick $N --no-video --out "$E2E_TMP/novideo") \
  >"$E2E_TMP/novideo.out" 2>"$E2E_TMP/novideo.err"
STATUS=$?
[ "$STATUS" -eq 0 ] || e2e_fail "--no-video ended with $STATUS: $(cat "$E2E_TMP/novideo.err")"
! grep -q "ffmpeg" "$E2E_TMP/novideo.err" || e2e_fail "--no-video still looks for ffmpeg: $(cat "$E2E_TMP/novideo.err")"
[ ! -e "$E2E_TMP/novideo/pelorama.mp4" ] || e2e_fail "--no-video made a video"
cmp -s "$FIRST/frames/frame-digests.txt" "$E2E_TMP/novideo/frames/frame-digests.txt" ||
  e2e_fail "--no-video gave other frames than the capture with the video"
cmp -s "$FIRST/frames/second-07.png" "$E2E_TMP/novideo/frames/second-07.png" || e2e_fail "--no-video kept another frame"
cmp -s "$FIRST/contact-sheet.png" "$E2E_TMP/novideo/contact-sheet.png" || e2e_fail "--no-video made another sheet"
cmp -s "$FIRST/soundtrack.wav" "$E2E_TMP/novideo/soundtrack.wav" || e2e_fail "--no-video mixed another soundtrack"

# --- no ffmpeg ------------------------------------------------------------------
(cd "$E2E_WORK" && PATH=/nonexistent exec "$CAPTURE" --frames-per-tick 2 --out "$E2E_TMP/noff") \
  >"$E2E_TMP/noff.out" 2>"$E2E_TMP/noff.err"
STATUS=$?
[ "$STATUS" -eq 1 ] || e2e_fail "without ffmpeg the capture ended with $STATUS, not 1"
grep -q "ffmpeg was not found" "$E2E_TMP/noff.err" || e2e_fail "without ffmpeg the capture does not say so"
[ ! -e "$E2E_TMP/noff/pelorama.mp4" ] || e2e_fail "without ffmpeg there is still a video"
[ -s "$E2E_TMP/noff/contact-sheet.png" ] || e2e_fail "without ffmpeg there is no contact sheet"
[ -s "$E2E_TMP/noff/frames/second-15.png" ] || e2e_fail "without ffmpeg there are no frames"
[ -s "$E2E_TMP/noff/soundtrack.wav" ] || e2e_fail "without ffmpeg there is no soundtrack"

echo "PASS: capture"
