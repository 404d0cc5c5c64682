#!/bin/bash
# dialog_choices.sh - the Windows program under Wine: each resolution and each
# colour depth button of the dialog, clicked with "Show FPS", then PLAY. What
# the system was asked and what it gave, from its own trace of the calls
# (+system: the display-settings change and its mode record; +wgl: the GLX
# configuration the GL context was made current with, whose buffers the X
# server's GLX then describes), the window on the screen, and the FPS line as
# read from it. Wine offers one mode, the screen's own, so each row runs on a
# screen of its mode's size; "8" (16 bits) on a screen of 16-bit pixels, the
# others on one of 24-bit pixels, which Wine lists as 32 bits: there the 24
# bits of "16" are refused as a real driver refuses them, and the program's
# question about windowed mode comes, answered Yes (on a larger screen, which
# holds the window and its frame).
# Run as: dialog_choices.sh BIN_DIR TOOLS_DIR, with E2E_OVERLAY naming
# tests/win32/e2e_overlay.bash (and PEL_WINE_ROOT).
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../e2e/lib.sh" "$@"
source "$here/../e2e/dialog_common.bash"
source "$here/../e2e/dialog_choices.bash"

# resolution button, depth button, the screen's size and depth, whether the
# mode is refused, the colour bits the GL gives (red green blue)
CASES=(
  "r1024 b32 1024x768 24 no  8 8 8"
  "r800  b16 1024x768 24 yes 8 8 8"
  "r1152 b8  1152x864 16 no  5 6 5"
)

# trace_after MARK [THREAD]: what follows MARK in the first line of the trace
# that holds it (of that thread, "0024" say: Wine's own programs trace too).
trace_after() { grep -F "${2:-}:" "$E2E_TMP/show.out" | grep -m1 -F "$1" | sed "s/.*$1//"; }

for row in "${CASES[@]}"; do
  # E2E_ONLY=WORD runs only the rows that hold it (when looking into one).
  [[ -n "${E2E_ONLY:-}" && " $row " != *" $E2E_ONLY "* ]] && continue
  read -r resolution depthButton screenSize screenDepth refused red green blue <<<"$row"
  size="${CHOICE_SIZE[$resolution]}"
  bits="${CHOICE_BITS[$depthButton]}"
  echo "--- $resolution $depthButton: $size, $bits bits, on a $screenSize screen of depth $screenDepth"

  choices_start_xvfb "$screenDepth" "$screenSize"
  e2e_workdir
  WINEDEBUG=+system,+wgl e2e_start_show
  choices_pick "$resolution" "$depthButton"
  if [ "$refused" = yes ]; then
    box="$(e2e_wait_window "Jorv GL" 120)" || e2e_fail "$row: no question about windowed mode"
    e2e_key "$box" Return
  fi
  # The show's window, or the question about windowed mode where none is due.
  deadline=$((SECONDS + 120))
  until SHOW_ID="$(e2e_find_window "tavrin/pe")"; do
    [ "$refused" = no ] && e2e_find_window "Jorv GL" >/dev/null && e2e_fail "$row: the mode was refused"
    [ $SECONDS -ge $deadline ] && e2e_fail "$row: PLAY opened no show window"
    sleep 0.1
  done
  [ "$refused" = no ] && e2e_find_window "Jorv GL" >/dev/null && e2e_fail "$row: the mode was refused"

  geometry="$(e2e_window_size "$SHOW_ID")@$(e2e_window_origin "$SHOW_ID")"
  if [ "$refused" = no ]; then
    [ "$geometry" = "$size@0,0" ] || e2e_fail "$row: show window at $geometry, expected $size@0,0"
  else
    [ "${geometry%@*}" = "$size" ] || e2e_fail "$row: the window's client area is ${geometry%@*}, expected $size"
  fi

  # The GL: the configuration the context was made current with.
  deadline=$((SECONDS + 120))
  until current="$(grep -m1 -F ":glxdrv_wglMakeCurrent hdc " "$E2E_TMP/show.out")"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$row: no GL context was made current"
    sleep 0.2
  done
  thread="${current%%:*}"
  config="$(grep -o 'fbconfig 0x[0-9a-f]*' <<<"$current")"
  buffers="$("$E2E_TOOLS_DIR/x_glx_config" "${config#fbconfig }")" || e2e_fail "$row: $config is unknown to GLX"
  read -r _ r _ g _ b _ _ _ d _ s _ doubled <<<"$buffers"
  [ "$r $g $b" = "$red $green $blue" ] ||
    e2e_fail "$row: the GL's colour bits are $r-$g-$b, expected $red-$green-$blue ($buffers)"
  (( d >= 16 && s >= 1 && doubled == 1 )) ||
    e2e_fail "$row: the GL lacks the depth, stencil or back buffer asked for: $buffers"

  # The mode the program's thread asked for: a switch for this run only, to
  # the chosen mode.
  asked="$(trace_after "NtUserChangeDisplaySettings flags=" "$thread")"
  [ "$asked" = "FULLSCREEN" ] || e2e_fail "$row: the display-settings change was asked with flags \"$asked\""
  mode="$(trace_after ":trace_devmode dmFields=BITSPERPEL,PELSWIDTH,PELSHEIGHT " "$thread")"
  [ "$mode" = "dmBitsPerPel=$bits dmPelsWidth=${size%x*} dmPelsHeight=${size#*x} " ] ||
    e2e_fail "$row: the mode asked for is \"$mode\""

  choices_watch_fps_line "$size" "${geometry#*@}"
  e2e_wait_exit 60
  [ "$SHOW_STATUS" = "0" ] || e2e_fail "$row: exit status $SHOW_STATUS"
  choices_expect_fps_line "${size%x*}" "${size#*x}" "$bits"

  # One Wine server keeps to one display: both end before the next row.
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  rm -rf "$E2E_TMP/fps"
done
echo PASS
