# desktop_weston.bash - the program on a Wayland desktop, on top of lib.sh: a
# weston of the test's own (its X11 back end, one output, XWayland on) shown
# in an Xvfb of the test's own. The program gets the environment of a Wayland
# session (WAYLAND_DISPLAY, and DISPLAY naming weston's XWayland); what it
# shows is read from weston's output, and keys and clicks are typed into
# weston's window, so they reach the program through the compositor as a
# person's do. Sourced after lib.sh; not a test of its own.

WESTON_PID=""
WESTON_SCREEN=""   # the Xvfb weston is shown in
WESTON_WINDOW=""   # weston's window there: its output, at 0,0
WESTON_SIZE=""

weston_cleanup() {
  [ -n "$SHOW_PID" ] && kill "$SHOW_PID" 2>/dev/null
  [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null
  e2e_cleanup
}
trap weston_cleanup EXIT

# weston_start WIDTHxHEIGHT: weston up, its output that large, and the
# program's environment set to reach it.
weston_start() {
  WESTON_SIZE="$1"
  e2e_start_xvfb "$1"
  WESTON_SCREEN="$DISPLAY"
  # A session's runtime folder is the user's own (CI runs as root).
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --width="${1%x*}" --height="${1#*x}" --idle-time=0 --xwayland \
    --socket=wayland-pelorama --log="$E2E_TMP/weston.log" >/dev/null 2>&1 &
  WESTON_PID=$!
  local deadline=$((SECONDS + 120)) xwayland=""
  until [ -S "$XDG_RUNTIME_DIR/wayland-pelorama" ] && WESTON_WINDOW="$(e2e_find_window "Weston Compositor - screen0")" &&
        xwayland="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_TMP/weston.log")" &&
        [ -n "$xwayland" ]; do
    kill -0 "$WESTON_PID" 2>/dev/null || e2e_fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
    [ $SECONDS -ge $deadline ] && e2e_fail "weston did not come up: $(cat "$E2E_TMP/weston.log")"
    sleep 0.1
  done
  # Weston's window has the X server's keyboard from here on, once: it hands
  # keys to the window it has activated, and a change of the X focus later
  # (as a new window maps) would make it forget which.
  DISPLAY="$WESTON_SCREEN" xdotool windowfocus --sync "$WESTON_WINDOW" 2>/dev/null ||
    DISPLAY="$WESTON_SCREEN" xdotool windowfocus "$WESTON_WINDOW"
  export WAYLAND_DISPLAY=wayland-pelorama
  export DISPLAY="$xwayland"
  # Weston starts XWayland at its first client; a desktop session has it up
  # before any program asks. Its start-up (long on a loaded machine) is not
  # the program's.
  until xdpyinfo >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && weston_fail "weston's XWayland on $DISPLAY did not answer"
    sleep 0.2
  done
  # What weston shows before the program starts, once it has drawn it and its
  # fade-in is over: the same desktop twice in a row, below the panel.
  deadline=$((SECONDS + 60))
  weston_shot "$E2E_TMP/desktop.png"
  while :; do
    sleep 0.3
    mv "$E2E_TMP/desktop.png" "$E2E_TMP/desktop-before.png"
    weston_shot "$E2E_TMP/desktop.png"
    [ "$(compare -metric AE "$E2E_TMP/desktop-before.png" "$E2E_TMP/desktop.png" null: 2>&1)" = "0" ] &&
      [ "$(convert "$E2E_TMP/desktop.png" -crop 200x200+100+100 -format '%k' info:)" -gt 10 ] && break
    [ $SECONDS -ge $deadline ] && weston_fail "weston's desktop never settled"
  done
}

# weston_shot FILE: weston's output as it is now.
weston_shot() { DISPLAY="$WESTON_SCREEN" import -window "$WESTON_WINDOW" "$1" 2>/dev/null; }

# weston_key KEY... / weston_key_down KEY / weston_key_up KEY: keys typed into
# weston (its window holds the X keyboard, see weston_start), which hands them
# to the window it has given the keyboard to.
weston_key() { DISPLAY="$WESTON_SCREEN" xdotool key --clearmodifiers "$@"; }
weston_key_down() { DISPLAY="$WESTON_SCREEN" xdotool keydown "$1"; }
weston_key_up() { DISPLAY="$WESTON_SCREEN" xdotool keyup "$1" 2>/dev/null; }

# weston_click X Y: a click at that point of weston's output. Weston moves its
# pointer by how far the X pointer moves, not to where it is: both are pushed
# into the top left corner first, where they meet, then moved together.
weston_click() {
  DISPLAY="$WESTON_SCREEN" xdotool mousemove 0 0 mousemove_relative -- -4000 -4000 mousemove_relative "$1" "$2" &&
    DISPLAY="$WESTON_SCREEN" xdotool click 1 || e2e_fail "cannot click at $1,$2"
}

# weston_fail MESSAGE: e2e_fail, with weston's output at the failure kept.
weston_fail() {
  weston_shot "$E2E_TMP/failure-weston.png" && echo "weston's output at failure: $E2E_TMP/failure-weston.png" >&2
  [ -f "$E2E_TMP/weston.log" ] && { echo "--- weston.log"; tail -n 20 "$E2E_TMP/weston.log"; } >&2
  e2e_fail "$@"
}

# weston_brightest FILE GEOMETRY: the brightest channel (0 to 1) in that part of
# a picture.
weston_brightest() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }

# weston_opening N: ImageMagick's options that keep of a mask only what an N x N
# square fits in (an opening by rows and columns: the same, many times faster).
weston_opening() {
  echo "-morphology Erode Rectangle:${1}x1 -morphology Erode Rectangle:1x${1}" \
    "-morphology Dilate Rectangle:${1}x1 -morphology Dilate Rectangle:1x${1}"
}

# weston_dialog_box FILE: the bounding box (WxH+X+Y) of the large patch of GTK's
# window colour in a shot of the output, specks of the colour elsewhere opened
# away: the setup dialog's client area, when it is there.
weston_dialog_box() {
  convert "$1" -fill white -opaque '#f6f5f4' -fill black +opaque white -colorspace gray $(weston_opening 13) \
    -format '%@' info: 2>/dev/null
}

# weston_wait_dialog: waits until the setup dialog is drawn; DLG_X and DLG_Y
# are then its client area's top left on the output. The dialog's face is the
# one large patch of GTK's window colour there: its bounding box, specks of
# the colour elsewhere opened away, is the client area.
weston_wait_dialog() {
  local deadline=$((SECONDS + 60)) box
  while :; do
    weston_shot "$E2E_TMP/now.png"
    box="$(weston_dialog_box "$E2E_TMP/now.png")"
    if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 200 && BASH_REMATCH[2] > 250)); then
      DLG_W="${BASH_REMATCH[1]}" DLG_H="${BASH_REMATCH[2]}" DLG_X="${BASH_REMATCH[3]}" DLG_Y="${BASH_REMATCH[4]}"
      return 0
    fi
    kill -0 "$SHOW_PID" 2>/dev/null || weston_fail "the program ended before its dialog was drawn"
    [ $SECONDS -ge $deadline ] && weston_fail "the setup dialog was never drawn on weston's output"
    sleep 0.2
  done
}

# weston_dialog_enter: Enter to the setup dialog, which presses PLAY: waits
# until the dialog has gone. Weston hands a new window the keyboard as it is
# shown, and very rarely a key typed at that moment reaches nobody; a person
# then presses again, and so does this, once, saying so.
weston_dialog_enter() {
  local try deadline
  for try in 1 2; do
    weston_key Return
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
      weston_shot "$E2E_TMP/enter.png"
      [[ "$(weston_dialog_box "$E2E_TMP/enter.png")" =~ ^[0-9]{3}x[0-9]{3} ]] || return 0
      kill -0 "$SHOW_PID" 2>/dev/null || weston_fail "the program ended at Enter in its dialog"
    done
    echo "Enter left the dialog on the screen for 30 s; pressing it again" >&2
  done
  # Where the program waits, for whoever reads the failure.
  command -v gdb >/dev/null && gdb -batch -p "$SHOW_PID" -ex "thread apply all bt" >"$E2E_TMP/program-stack.txt" 2>&1
  weston_fail "Enter in the setup dialog did not press PLAY"
}

# weston_click_dialog NAME: weston_click_control NAME, then waits until the
# dialog shows the click's effect (any change in its client area), so the next
# input finds the dialog done with it.
weston_click_dialog() {
  local geometry="${DLG_W}x${DLG_H}+${DLG_X}+${DLG_Y}" deadline=$((SECONDS + 30))
  weston_shot "$E2E_TMP/dialog-before.png"
  convert "$E2E_TMP/dialog-before.png" -crop "$geometry" +repage "$E2E_TMP/dialog-before.png"
  weston_click_control "$1"
  while :; do
    weston_shot "$E2E_TMP/dialog-after.png"
    convert "$E2E_TMP/dialog-after.png" -crop "$geometry" +repage "$E2E_TMP/dialog-after.png"
    [ "$(compare -metric AE "$E2E_TMP/dialog-before.png" "$E2E_TMP/dialog-after.png" null: 2>&1)" != "0" ] && return 0
    [ $SECONDS -ge $deadline ] && weston_fail "the dialog never showed the click on $1"
    sleep 0.1
  done
}

# weston_click_control NAME: a click in the middle of a dialog control
# (dialog_common.bash's table), dialog units scaled by the client area's size.
weston_click_control() {
  read -r x y w h <<<"${DLG_CONTROL[$1]:?unknown control $1}"
  weston_click $((DLG_X + (2 * x + w) * DLG_W / (2 * DLG_WIDTH_DU))) $((DLG_Y + (2 * y + h) * DLG_H / (2 * DLG_HEIGHT_DU)))
}

# weston_wait_shown CONDITION [TIMEOUT]: waits until weston's output, shot into
# $E2E_TMP/shown.png, meets CONDITION, an awk expression of c (the brightest
# channel in the middle fifth of the output), l and r (the brightest in its
# leftmost and rightmost tenth, below the panel).
weston_wait_shown() {
  local deadline=$((SECONDS + ${2:-60})) w="${WESTON_SIZE%x*}" h="${WESTON_SIZE#*x}" c l r
  while :; do
    weston_shot "$E2E_TMP/shown.png"
    c="$(weston_brightest "$E2E_TMP/shown.png" "$((w / 5))x$((h / 5))+$((2 * w / 5))+$((2 * h / 5))")"
    l="$(weston_brightest "$E2E_TMP/shown.png" "$((w / 10))x$((h - 40))+0+40")"
    r="$(weston_brightest "$E2E_TMP/shown.png" "$((w / 10))x$((h - 40))+$((w - w / 10))+40")"
    [ -n "$c" ] && [ -n "$l" ] && [ -n "$r" ] &&
      awk -v c="$c" -v l="$l" -v r="$r" "BEGIN {exit !($1)}" && return 0
    [ $SECONDS -ge $deadline ] && return 1
    kill -0 "$SHOW_PID" 2>/dev/null || return 1
    sleep 0.1
  done
}

# weston_changed_box FILE: the bounding box (WxH+X+Y) of what a shot of the
# output shows differently from the desktop weston showed before the program
# started, below its panel; what is smaller than 33 x 33 (the pointer) left out.
weston_changed_box() {
  convert "$E2E_TMP/desktop.png" "$1" -compose difference -composite -chop 0x40 \
    -threshold 4% -colorspace gray -threshold 5% $(weston_opening 33) -format '%@' info: |
    awk -F'[x+]' '{print $1 "x" $2 "+" $3 "+" $4 + 40}'
}

# weston_wait_window [TIMEOUT]: waits until the dialog has gone and a window of
# at least 600 x 480 stands on the desktop instead; WIN_W and WIN_H are then
# the size of what changed (the window with its frame).
weston_wait_window() {
  local deadline=$((SECONDS + ${1:-60})) box
  while :; do
    weston_shot "$E2E_TMP/window.png"
    box="$(weston_changed_box "$E2E_TMP/window.png")"
    if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+ ]] && ((BASH_REMATCH[1] >= 600 && BASH_REMATCH[2] >= 480)); then
      WIN_W="${BASH_REMATCH[1]}" WIN_H="${BASH_REMATCH[2]}"
      [[ "$(weston_dialog_box "$E2E_TMP/window.png")" =~ ^[0-9]{3,}x[0-9]{3,} ]] || return 0
    fi
    [ $SECONDS -ge $deadline ] && return 1
    kill -0 "$SHOW_PID" 2>/dev/null || return 1
    sleep 0.2
  done
}

# weston_covered FILE: whether the shot shows the desktop nowhere: each of its
# edges below the panel differs from the desktop weston showed before.
weston_covered() {
  local w="${WESTON_SIZE%x*}" h="${WESTON_SIZE#*x}" g e
  for g in "64x$((h - 40))+0+40" "64x$((h - 40))+$((w - 64))+40" "${w}x64+0+$((h - 64))" "${w}x64+0+40"; do
    e="$(convert "$E2E_TMP/desktop.png" "$1" -crop "$g" +repage miff:- | compare -metric MAE - null: 2>&1 | sed 's/.*(\(.*\))/\1/')"
    awk -v e="$e" 'BEGIN {exit !(e > 0.05)}' || return 1
  done
}

# weston_window_mode: the case both desktops share: "window" clicked, then
# PLAY, gives a 640 x 480 show under a title bar (the window with its frame
# 640-680 wide, 20-80 taller), and Escape ends it early with both logs whole.
weston_window_mode() {
  e2e_workdir
  e2e_start_show
  weston_wait_dialog
  weston_click_dialog window
  weston_click_control play
  weston_wait_window 60 || weston_fail "no show window came in the dialog's place"
  # Its first frames are black: the window's frame is what stands out then.
  # Once the show is lit the whole window does.
  weston_wait_shown "c > 0.2" 30 || weston_fail "the show in its window was never lit"
  weston_wait_window 10
  ((WIN_W >= 640 && WIN_W <= 680 && WIN_H >= 480 + 20 && WIN_H <= 480 + 80)) ||
    weston_fail "the show's window with its frame is $WIN_W x $WIN_H: expected 640 x 480 under a title bar"
  weston_key_down Escape
  e2e_wait_exit 8 "Escape did not end the show (its clock would after 16 s)"
  weston_key_up Escape
  [ "$SHOW_STATUS" = "0" ] || weston_fail "exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
  e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
  echo "window: $WIN_W x $WIN_H with its frame, ended by Escape"
}
