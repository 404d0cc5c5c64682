# dialog_choices.bash - what the scripts on the dialog's resolution and depth
# choices share, on top of lib.sh and dialog_common.bash: a virtual screen of a
# given depth that offers the dialog's three modes, the choices clicked, and the
# FPS line read back from the screen. Sourced; not a test of its own.

# The dialog's table: the button clicked, and the mode it selects.
declare -A CHOICE_SIZE=([r1024]=1024x768 [r800]=800x600 [r1152]=1152x864)
declare -A CHOICE_BITS=([b32]=32 [b16]=24 [b8]=16)

# choices_start_xvfb DEPTH [SIZE]: a 1280 x 1024 screen of DEPTH bits that
# offers the dialog's three modes too (XRandR), as a monitor would; nothing is
# switched yet. With SIZE, a screen of that size and no other mode.
choices_start_xvfb() {
  local depth="$1" size="${2:-}"
  e2e_start_xvfb "${size:-1280x1024}" "$depth"
  [ -n "$size" ] && return 0
  "$E2E_TOOLS_DIR/x_screen_modes" add 1024x768 800x600 1152x864 || e2e_fail "cannot give the screen its modes"
}

# choices_screen_shows: what the screen's output shows now, WIDTHxHEIGHT.
choices_screen_shows() { "$E2E_TOOLS_DIR/x_screen_modes" shows; }

# choices_pick RESOLUTION DEPTH [SCREEN_MODE]: in the dialog on the screen,
# "Show FPS", the resolution and the depth buttons clicked, then "window" or
# "fullscreen" if named (it disables or enables the others, whose choice
# stays), then PLAY.
choices_pick() {
  dlg_wait_dialog
  dlg_click showfps
  dlg_click "$1"
  dlg_click "$2"
  [ -n "${3:-}" ] && dlg_click "$3"
  dlg_click play
}

# choices_wait_first_swap FILE: waits until the show has presented its first
# frame (the GL probe has written FILE); fails when the windowed-mode question
# comes instead, or the show ends first.
choices_wait_first_swap() {
  local file="$1" deadline=$((SECONDS + 120))
  until [ -s "$file" ]; do
    e2e_find_window "Jorv GL" >/dev/null && e2e_fail "the mode was refused (the windowed-mode question came)"
    kill -0 "$SHOW_PID" 2>/dev/null || e2e_fail "the show ended before its first frame"
    [ $SECONDS -ge $deadline ] && e2e_fail "no frame was presented within 120 s"
    sleep 0.1
  done
}

# choices_watch_fps_line WIDTHxHEIGHT [X,Y]: until the show has ended, the top
# seventh of its window's client area, of that size at X,Y on the screen (0,0
# when fullscreen; the FPS line is there), kept as pictures as often as the
# screen can be read; their number in CHOICES_SHOTS. The screen, not the
# window: import holds the server while it reads, and a window that has gone
# meanwhile leaves it held.
choices_watch_fps_line() {
  local width="${1%x*}" height="${1#*x}" origin="${2:-0,0}" deadline=$((SECONDS + 180)) n=0
  mkdir -p "$E2E_TMP/fps"
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && e2e_fail "the show did not end within 180 s"
    if timeout 20 import -window root -crop "${width}x$((height / 7))+${origin%,*}+${origin#*,}" +repage \
      "$E2E_TMP/fps/$(printf %04d $n).png" 2>/dev/null; then
      n=$((n + 1))
    else
      sleep 0.1
    fi
  done
  CHOICES_SHOTS=$n
}

# choices_fps_readings [LAST]: the FPS line's "W x H, Nbpp" without its spaces,
# as read (OCR) from each of the LAST pictures kept (the show's last seconds,
# where the line lies over the end picture and black), one a line; pictures
# in which no such text can be read give nothing. Its brackets are left out:
# OCR takes them for other marks now and then, and the numbers are what the
# choices decide. The line's yellow, tinted by the texture it inherits, is the
# only colour of its kind on the screen: it alone is kept, black on white.
choices_fps_readings() {
  local last="${1:-8}" shot
  for shot in $(ls "$E2E_TMP/fps"/*.png 2>/dev/null | tail -n "$last"); do
    convert "$shot" -fx '(r-b>0.2 && r>0.25)?0:1' "$shot.text.png" 2>/dev/null || continue
    tesseract "$shot.text.png" - --psm 7 2>/dev/null | tr -d ' ' | grep -o '[^0-9][0-9]*x[0-9]*,[0-9]*bpp' | cut -c2-
  done
}

# choices_expect_fps_line WIDTH HEIGHT BITS: the FPS line read from the screen
# holds "[WIDTH x HEIGHT, BITSbpp]": read so in some picture, and nothing else
# read as often (a misread letter gives a stray reading now and then).
choices_expect_fps_line() {
  local expected="$1x$2,$3bpp" readings hits others
  readings="$(choices_fps_readings 12)"
  hits="$(grep -cxF "$expected" <<<"$readings")"
  others="$(grep -vxF "$expected" <<<"$readings" | grep . | sort | uniq -c | sort -rn | awk 'NR == 1 {print $1}')"
  [ "$hits" -gt 0 ] && [ "$hits" -gt "${others:-0}" ] ||
    e2e_fail "the FPS line does not read \"[$1 x $2, $3bpp]\": read $(tr '\n' ' ' <<<"$readings")(of $CHOICES_SHOTS pictures)"
}
