# lib.sh - shared by the end-to-end scripts: a virtual display of their own,
# a work folder with the show's data, the real program started and watched.
# Sourced by each tests/e2e/*.sh, which is run as: SCRIPT BIN_DIR TOOLS_DIR
# (BIN_DIR holds pelorama and data/; TOOLS_DIR the test tools such as
# x_close_window, x_watch_window, sound_match). Every wait has a generous
# time-out; only the scripts that time the show (run alone) bound time.
set -u

E2E_BIN_DIR="${1:?usage: $0 BIN_DIR TOOLS_DIR}"
E2E_BIN_DIR="$(cd "$E2E_BIN_DIR" && pwd)"
E2E_TOOLS_DIR="${2:-$E2E_BIN_DIR/../tests}"
E2E_TMP="$(mktemp -d /tmp/pelorama-e2e-XXXXXX)"
XVFB_PID=""
SHOW_PID=""
SHOW_STATUS=""
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export NO_AT_BRIDGE=1

e2e_cleanup() {
  [ -n "$SHOW_PID" ] && kill "$SHOW_PID" 2>/dev/null
  [ -n "${E2E_WM_PID:-}" ] && kill "$E2E_WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  if [ "${E2E_KEEP:-0}" = "1" ]; then echo "kept $E2E_TMP"; else rm -rf "$E2E_TMP"; fi
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
    import -window root "$E2E_TMP/failure.png" 2>/dev/null && echo "screen at failure: $E2E_TMP/failure.png" >&2
  fi
  for log in "$E2E_TMP"/work/*.txt "$E2E_TMP"/show.out; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
  done
  E2E_KEEP=1
  exit 1
}

# e2e_start_xvfb WIDTHxHEIGHT [DEPTH]: an X server of our own on a free
# display, of 24 bits unless DEPTH says otherwise.
e2e_start_xvfb() {
  rm -f "$E2E_TMP/displayfd"
  Xvfb -displayfd 8 -screen 0 "${1}x${2:-24}" -nolisten tcp -noreset 8>"$E2E_TMP/displayfd" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  e2e_take_display Xvfb "$E2E_TMP/xvfb.log"
}

# e2e_take_display NAME LOG: waits until the X server just started (XVFB_PID)
# has written its display number and answers on it, sets DISPLAY, and starts
# the window manager E2E_WM names, if any.
e2e_take_display() {
  local n=0
  while [ ! -s "$E2E_TMP/displayfd" ]; do
    sleep 0.1
    n=$((n + 1))
    kill -0 "$XVFB_PID" 2>/dev/null || e2e_fail "$1 did not start: $(tail -n 5 "$2")"
    [ $n -gt 300 ] && e2e_fail "$1 did not start: $(tail -n 5 "$2")"
  done
  export DISPLAY=":$(head -n1 "$E2E_TMP/displayfd" | tr -d '[:space:]')"
  n=0
  until xdpyinfo >/dev/null 2>&1; do
    sleep 0.1
    n=$((n + 1))
    [ $n -gt 300 ] && e2e_fail "display $DISPLAY does not answer"
  done
  if [ -n "${E2E_WM:-}" ]; then e2e_start_wm "$E2E_WM"; fi
}

# e2e_start_xorg_dummy WIDTH HEIGHT HZ: an X server of our own whose display
# reports a refresh rate (Xvfb reports none): Xorg's dummy driver with one
# mode of that size at about HZ (a modeline of 800 x 525 pixel clocks), no
# input devices, on a free display; its pid in XVFB_PID, so cleanup ends it.
e2e_start_xorg_dummy() {
  local w="$1" h="$2" hz="$3" conf="$E2E_TMP/xorg.conf"
  local clock
  clock=$(awk -v w="$1" -v h="$2" -v hz="$3" 'BEGIN {printf "%.3f", (w + 160) * (h + 45) * hz / 1e6}')
  mkdir -p "$E2E_TMP/xorg.conf.d"
  cat >"$conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 1.0-200.0
  VertRefresh 1.0-200.0
  Modeline "${w}x${h}" $clock $w $((w + 16)) $((w + 112)) $((w + 160)) $h $((h + 10)) $((h + 12)) $((h + 45))
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "${w}x${h}"
    Virtual $w $h
  EndSubSection
EndSection
CONF
  Xorg -noreset -nolisten tcp -sharevts -novtswitch -config "$conf" -configdir "$E2E_TMP/xorg.conf.d" \
    -logfile "$E2E_TMP/xorg.log" -displayfd 8 8>"$E2E_TMP/displayfd" >"$E2E_TMP/xorg.out" 2>&1 &
  XVFB_PID=$!
  e2e_take_display Xorg "$E2E_TMP/xorg.log"
}

# e2e_start_wm NAME: a window manager (openbox) on the display, as on a real
# desktop: it frames and places windows and hands out the focus. Set E2E_WM to
# run a script under one; the keys then reach windows through it.
E2E_WM_PID=""
e2e_start_wm() {
  case "$1" in
    openbox) openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 & ;;
    *) e2e_fail "no such window manager: $1" ;;
  esac
  E2E_WM_PID=$!
  # Running once it owns the screen's window manager selection.
  local deadline=$((SECONDS + 30))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$E2E_WM_PID" 2>/dev/null || e2e_fail "$1 did not start: $(cat "$E2E_TMP/wm.log")"
    [ $SECONDS -ge $deadline ] && e2e_fail "$1 did not take the screen"
    sleep 0.1
  done
}

# e2e_focus ID: gives the window the keyboard: on a bare display directly,
# under a window manager by asking it to activate the window, as a click on
# the window does.
e2e_focus() {
  if [ -n "$E2E_WM_PID" ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  fi
}

# e2e_workdir: a fresh folder holding a copy of the show's data; prints nothing,
# sets E2E_WORK.
e2e_workdir() {
  E2E_WORK="$E2E_TMP/work"
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK"
  if [ -d "$E2E_BIN_DIR/data" ]; then cp -r "$E2E_BIN_DIR/data" "$E2E_WORK/data"; fi
}

# e2e_start_show: pelorama in the work folder, in the background.
e2e_start_show() {
  (cd "$E2E_WORK" && exec "$E2E_BIN_DIR/pelorama") >"$E2E_TMP/show.out" 2>&1 &
  SHOW_PID=$!
}

# e2e_find_window NAME: prints the id of a mapped top-level window with exactly
# that name (xwininfo reads the names that SDL and GTK set alike).
e2e_find_window() {
  local name="$1" id list=-children
  # A window manager puts each top-level window inside a frame of its own.
  [ -n "$E2E_WM_PID" ] && list=-tree
  for id in $(xwininfo -root $list 2>/dev/null | awk -v q="\"$name\"" 'index($0, q) {print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# e2e_wait_window NAME [TIMEOUT]: prints the window's id once it is mapped.
e2e_wait_window() {
  local name="$1" timeout="${2:-60}" id="" n=0
  while [ $n -lt $((timeout * 10)) ]; do
    id="$(e2e_find_window "$name")" && { echo "$id"; return 0; }
    if [ -n "$SHOW_PID" ] && ! kill -0 "$SHOW_PID" 2>/dev/null; then return 1; fi
    sleep 0.1
    n=$((n + 1))
  done
  return 1
}

# e2e_wait_gone NAME [TIMEOUT]: waits until no mapped window has that name.
e2e_wait_gone() {
  local name="$1" timeout="${2:-60}" n=0
  while e2e_find_window "$name" >/dev/null; do
    sleep 0.1
    n=$((n + 1))
    [ $n -gt $((timeout * 10)) ] && return 1
  done
  return 0
}

# e2e_wait_exit [TIMEOUT [WHAT]]: waits for the show to end; its status in
# SHOW_STATUS. The time-out is a deadline on the clock: WHAT (for the failure)
# says what should have ended the show by then.
e2e_wait_exit() {
  local timeout="${1:-120}" what="${2:-the show did not end within ${1:-120}s}"
  local deadline=$((SECONDS + timeout))
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$what"
    sleep 0.1
  done
  wait "$SHOW_PID"
  SHOW_STATUS=$?
  SHOW_PID=""
}

# e2e_wait_look ID CONDITION [TIMEOUT]: waits until what the window shows
# meets CONDITION, an awk expression of k (its number of colours) and m (its
# brightest channel, 0 to 1).
e2e_wait_look() {
  local id="$1" condition="$2" deadline=$((SECONDS + ${3:-60})) look
  while :; do
    look="$(import -window "$id" -format '%k %[fx:maxima]' info: 2>/dev/null)"
    [ -n "$look" ] && awk -v k="${look% *}" -v m="${look#* }" "BEGIN {exit !($condition)}" && return 0
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# e2e_wait_lit ID [TIMEOUT]: waits until the window shows more than black: the
# show has drawn a frame of its scenes (it opens on black for a second).
e2e_wait_lit() { e2e_wait_look "$1" "m > 0.2" "${2:-60}"; }

# e2e_window_size ID: prints WIDTHxHEIGHT of the window's client area.
e2e_window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# e2e_window_origin ID: prints X,Y of the window's client area on the screen.
e2e_window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}'
}

e2e_screenshot() { import -window root "$1"; }

# e2e_close_box ID: what a click on the window manager's close box sends.
# Under a window manager it is the manager that is asked, as its close box is.
e2e_close_box() {
  if [ -n "$E2E_WM_PID" ]; then "$E2E_TOOLS_DIR/x_close_window" --via-wm "$1"; else "$E2E_TOOLS_DIR/x_close_window" "$1"; fi
}

# e2e_key ID KEY...: keys to the window that has the focus, after focusing ID.
e2e_key() {
  local id="$1"
  shift
  e2e_focus "$id"
  xdotool key --clearmodifiers "$@"
}

# e2e_key_down ID KEY / e2e_key_up KEY: a key held down on the focused ID, as
# a hand holds it for longer than a frame (the show looks at Escape between
# frames, so a tap shorter than a frame may be missed), and let go.
e2e_key_down() {
  e2e_focus "$1"
  xdotool keydown "$2"
}
e2e_key_up() { xdotool keyup "$1" 2>/dev/null; }

# The logs' fixed lines, for comparing byte for byte.
E2E_INIT_START=$'*-----------------------------------*\n*---------Halvo engin log-----------*\n\n-- create window...  OK\n'
E2E_INIT_RENDERER=$'-- load texture...   OK\n-- load object ...   OK\n'
E2E_INIT_END=$'-- close window...   OK\n\n*-----------Halvo end log-----------*\n'
E2E_ERROR_START=$'*-----------------------------------*\n*-------Halvo error engin log-------*\n\n'
E2E_ERROR_END=$'*--------Halvo end error log--------*\n'

# e2e_log_text TEXT: the bytes a run log holds for TEXT.
e2e_log_text() { printf '%s' "$1"; }

# e2e_no_sound_device: the next start finds no sound device to open.
e2e_no_sound_device() { export SDL_AUDIODRIVER=no-such-driver; }

# e2e_expect_file NAME EXPECTED: the work folder's file holds exactly EXPECTED
# (as e2e_log_text writes it).
e2e_expect_file() {
  local file="$E2E_WORK/$1"
  [ -f "$file" ] || e2e_fail "$1 was not written"
  e2e_log_text "$2" > "$E2E_TMP/expected"
  cmp -s "$file" "$E2E_TMP/expected" || e2e_fail "$1 differs: $(diff <(cat -A "$E2E_TMP/expected") <(cat -A "$file"))"
}

# --- what a viewer sees and hears, over time -----------------------------------

# e2e_now: the wall clock, in seconds with a fraction (as x_watch_window's).
e2e_now() { date +%s.%N; }

# e2e_disk_sound FILE: the next start plays into FILE through SDL's disk
# driver: raw 32-bit float stereo samples at the rate the device was opened
# with (44100 Hz), written about in real time (a buffer, then a sleep of its
# length), so a loaded machine writes a little less than the time it ran.
e2e_disk_sound() {
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1"
}

# e2e_end_picture_rgb OUT: data/end.jpg as a 640 x 480 show shows it, as raw
# RGB of the 626 x 480 area at 7,0 it covers (5.4 x 4.2 units at distance 10
# under the 45-degree projection: 626 x 487 pixels, the middle 480 rows seen).
E2E_END_AREA=626x480+7+0
e2e_end_picture_rgb() {
  convert "$E2E_WORK/data/end.jpg" -resize '626x487!' -gravity center -crop 626x480+0+0 +repage -depth 8 "rgb:$1"
}

# e2e_watch_show LOG [OPTIONS...]: from now on, x_watch_window waits for the
# show window to be created and records its frames and screenshots in LOG
# (lines "watch", "first", "shot T FRAMES MAX RMSE", "gone"); WATCH_PID.
e2e_watch_show() {
  local log="$1"
  shift
  "$E2E_TOOLS_DIR/x_watch_window" --name "tavrin/pe" "$@" >"$log" 2>"$log.err" &
  WATCH_PID=$!
}

# e2e_watch_wait LOG [TIMEOUT]: waits for the watcher to see the window go.
e2e_watch_wait() {
  local log="$1" deadline=$((SECONDS + ${2:-120}))
  while kill -0 "$WATCH_PID" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && { kill "$WATCH_PID"; e2e_fail "the window watcher did not end: $(tail -n 3 "$log")"; }
    sleep 0.1
  done
  wait "$WATCH_PID" || e2e_fail "the window watcher failed: $(cat "$log.err") $(tail -n 2 "$log")"
  WATCH_PID=""
  grep -q '^gone ' "$log" || e2e_fail "the watcher did not see the show window go: $(tail -n 2 "$log")"
}

# e2e_seen LOG KEY: a time from the watcher's log: first (the first frame
# drawn), gone (the window went), or the first screenshot that shows black,
# tunnel (lit, not the end picture) or end (the end picture, a difference
# under 0.12 from it) after the time AFTER (default 0).
e2e_seen() {
  awk -v key="$2" -v after="${3:-0}" '
    key == "first" && $1 == "first" {print $2; exit}
    key == "gone" && $1 == "gone" {print $2; exit}
    $1 == "shot" && $2 > after {
      look = $4 < 0.05 ? "black" : ($5 >= 0 && $5 < 0.12 ? "end" : ($4 > 0.2 ? "tunnel" : "dim"))
      if (look == key) {print $2; exit}
    }' "$1"
}

# e2e_between A B LOW HIGH: whether B - A lies within [LOW, HIGH].
e2e_between() { awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN {d = b - a; exit !(a != "" && b != "" && d >= lo && d <= hi)}'; }
e2e_seconds() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }

# Another platform's program run by the same scripts (tests/win32: the Windows
# program under Wine) replaces how it starts, its sound device and its logs.
if [ -n "${E2E_OVERLAY:-}" ]; then source "$E2E_OVERLAY"; fi
