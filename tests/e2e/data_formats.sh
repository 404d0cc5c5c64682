#!/usr/bin/env bash
# One table of data formats through the real program. The show's pictures are
# replaced by the same pictures in the formats the desktop's picture loader
# reads, under their own .jpg names (the format is told by the content), and
# the soundtrack by one in each stream format the stream opener reads, and as
# tracker music: each folder plays the show to its end with both logs as for
# the show's own data. A damaged picture of a new format still gives "Can't
# load texture or music.", both error lines and status 0. Every file is made
# here: the pictures with ImageMagick from the show's own, the soundtracks
# with ffmpeg.
#
# DATA_FORMATS_SOUND names the soundtrack rows to run (all by default); the
# Windows run (tests/win32/data_formats.sh) names those its build reads.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480

sound_rows="${DATA_FORMATS_SOUND:-wav aiff flac vorbis opus mp3 tracker}"

# picture NAME HOW...: data/NAME in the work folder made anew from the show's
# JPEG by convert with the arguments HOW, the last naming the format.
picture() {
  local name="$1"
  shift
  local out="${*: -1}" args=("${@:1:$#-1}")
  local file="$E2E_TMP/picture.${out%%:*}"
  convert "$E2E_BIN_DIR/data/$name" "${args[@]}" "${out%%:*}:$file" 2>"$E2E_TMP/convert.log" ||
    e2e_fail "convert for $name as $*: $(cat "$E2E_TMP/convert.log")"
  mv "$file" "$E2E_WORK/data/$name"
}

# soundtrack KIND: data/soundtrack.halvo a 17-second tone as KIND.
soundtrack() {
  local args
  case "$1" in
    wav) args=(-c:a pcm_s16le -f wav) ;;
    aiff) args=(-c:a pcm_s16be -f aiff) ;;
    flac) args=(-c:a flac -f flac) ;;
    vorbis) args=(-c:a libvorbis -f ogg) ;;
    opus) args=(-ar 48000 -c:a libopus -f ogg) ;;
    mp3) args=(-c:a libmp3lame -f mp3) ;;
    tracker) return 0 ;;  # the show's own
    *) e2e_fail "no soundtrack kind $1" ;;
  esac
  ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=17" -ac 2 "${args[@]}" \
    -y "$E2E_TMP/soundtrack" 2>"$E2E_TMP/ffmpeg.log" || e2e_fail "ffmpeg for $1: $(cat "$E2E_TMP/ffmpeg.log")"
  mv "$E2E_TMP/soundtrack" "$E2E_WORK/data/soundtrack.halvo"
}

start_and_play() {
  e2e_start_show
  local dialog
  dialog=$(e2e_wait_window PeloramA) || e2e_fail "$1: no setup dialog"
  e2e_key "$dialog" Return
}

# plays WHAT: the show in the work folder runs to its end, its logs as for the
# show's own data.
plays() {
  start_and_play "$1"
  e2e_wait_window "tavrin/pe" 60 >/dev/null || e2e_fail "$1: no show window"
  # The pictures and the soundtrack may be read after the window is up: no
  # error box may come until the show has ended.
  local n=0
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    e2e_find_window ERROR >/dev/null && e2e_fail "$1: an error box"
    sleep 0.2
    n=$((n + 1))
    [ $n -gt 900 ] && e2e_fail "$1: the show did not end within 180 s"
  done
  e2e_wait_exit 10
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$1: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
  e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
  echo "$1: played to its end, both logs as for the show's own data"
}

# refused WHAT: the show in the work folder stops at start-up with the box.
refused() {
  start_and_play "$1"
  local box
  box=$(e2e_wait_window ERROR 60) || e2e_fail "$1: no error box"
  e2e_find_window "tavrin/pe" >/dev/null && e2e_fail "$1: the show window is still there under the box"
  e2e_key "$box" Return
  e2e_wait_exit 60
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$1: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START"
  e2e_expect_file error.txt "$E2E_ERROR_START--  ERROR: Can't load texture or music
 --  ERROR: Window error
"
  echo "$1: the box, both error lines, status 0"
}

# The pictures, six formats a folder.
e2e_workdir
picture kafelki.jpg PNG24
picture end.jpg GIF
picture a.jpg BMP3
picture 1.jpg -colors 256 -type palette -compress RLE BMP3
picture 2.jpg -resize 200x150 ICO
picture 3.jpg -colors 200 PNG8
plays "PNG, GIF, BMP 24 bits, BMP run-length coded, ICO, PNG palette"

e2e_workdir
picture kafelki.jpg -define bmp:subtype=RGB565 BMP
picture end.jpg -colors 16 -type palette BMP3
picture a.jpg -interlace GIF GIF
picture 1.jpg -monochrome -type palette BMP3
picture 2.jpg -interlace PNG PNG48
picture 3.jpg -alpha set -define bmp:subtype=ARGB8888 BMP
plays "BMP 16 bits, BMP 4 bits, GIF interlaced, BMP 1 bit, PNG 16 bits interlaced, BMP 32 bits"

# The soundtracks, the show's own pictures.
for kind in $sound_rows; do
  e2e_workdir
  soundtrack "$kind"
  plays "soundtrack as $kind"
done

# Damaged pictures of the new formats: a PNG cut short after its header, a
# bitmap of 7 bits a pixel, an icon whose image lies beyond its end.
e2e_workdir
picture 1.jpg PNG24
head -c 33 "$E2E_WORK/data/1.jpg" >"$E2E_TMP/cut" && mv "$E2E_TMP/cut" "$E2E_WORK/data/1.jpg"
refused "a PNG cut short"

e2e_workdir
picture kafelki.jpg BMP3
printf '\007' | dd of="$E2E_WORK/data/kafelki.jpg" bs=1 seek=28 conv=notrunc status=none
refused "a bitmap of 7 bits a pixel"

e2e_workdir
picture 3.jpg -resize 64x48 ICO
printf '\377\377\377\177' | dd of="$E2E_WORK/data/3.jpg" bs=1 seek=18 conv=notrunc status=none
refused "an icon whose image lies beyond its end"
echo "PASS"
