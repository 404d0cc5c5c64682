#!/bin/bash
# dialog_choices.sh - each resolution and each colour depth button of the
# dialog, clicked with "Show FPS", then PLAY: the show runs fullscreen in the
# mode the button selects ("1024&&864" is 1024 x 768, "16" is 24 bits, "8" is
# 16 bits). Seen from outside the program: the window's size, the mode the
# screen switched to (a screen that offers the three modes), the buffers the
# program's GL context got (a probe loaded into it reads them from the GL at
# its first swap: 5-6-5 for 16 bits, 8-8-8 for 24 and 32, which only the FPS
# line and the mode tell apart), and the FPS line as read from the screen.
# "8" runs on a screen of 16-bit pixels, the others on one of 24-bit pixels:
# a screen of one depth cannot show the other. Once more with "window" clicked
# last: the window of that client size and that pixel format, and no mode.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"
source "$(dirname "$0")/dialog_choices.bash"

PROBE="$(cd "$E2E_TOOLS_DIR" && pwd)/libpel_gl_probe.so"
[ -f "$PROBE" ] || e2e_fail "no GL probe at $PROBE"

# resolution button, depth button, screen-mode button, the screen's depth, the
# colour bits the GL gives (red green blue)
CASES=(
  "r1024 b32 fullscreen 24 8 8 8"
  "r800  b16 fullscreen 24 8 8 8"
  "r1152 b8  fullscreen 16 5 6 5"
  "r1152 b8  window     16 5 6 5"
)

for row in "${CASES[@]}"; do
  # E2E_ONLY=WORD runs only the rows that hold it (when looking into one).
  [[ -n "${E2E_ONLY:-}" && " $row " != *" $E2E_ONLY "* ]] && continue
  read -r resolution depthButton screenMode screenDepth red green blue <<<"$row"
  size="${CHOICE_SIZE[$resolution]}"
  bits="${CHOICE_BITS[$depthButton]}"
  echo "--- $resolution $depthButton $screenMode: $size, $bits bits, on a screen of depth $screenDepth"

  choices_start_xvfb "$screenDepth"
  own="$(choices_screen_shows)"
  e2e_workdir
  export PEL_GL_PROBE_FILE="$E2E_TMP/gl-buffers.txt"
  rm -f "$PEL_GL_PROBE_FILE"
  LD_PRELOAD="$PROBE" e2e_start_show
  choices_pick "$resolution" "$depthButton" "$screenMode"
  choices_wait_first_swap "$PEL_GL_PROBE_FILE"
  SHOW_ID="$(dlg_show_window 60)" || e2e_fail "$row: PLAY opened no show window"

  geometry="$(e2e_window_size "$SHOW_ID")@$(e2e_window_origin "$SHOW_ID")"
  shows="$(choices_screen_shows)"
  if [ "$screenMode" = fullscreen ]; then
    [ "$geometry" = "$size@0,0" ] || e2e_fail "$row: show window at $geometry, expected $size@0,0"
    [ "$shows" = "$size" ] || e2e_fail "$row: the screen shows $shows, expected the mode $size"
  else
    [ "${geometry%@*}" = "$size" ] || e2e_fail "$row: the window's client area is ${geometry%@*}, expected $size"
    [ "$shows" = "$own" ] || e2e_fail "$row: the screen switched to $shows for a window"
  fi

  choices_watch_fps_line "$size" "${geometry#*@}"
  e2e_wait_exit 60
  [ "$SHOW_STATUS" = "0" ] || e2e_fail "$row: exit status $SHOW_STATUS"
  [ "$(choices_screen_shows)" = "$own" ] || e2e_fail "$row: the screen was left at $(choices_screen_shows), not $own"

  [ -s "$PEL_GL_PROBE_FILE" ] || e2e_fail "$row: the probe saw no swap"
  read -r _ r _ g _ b _ _ _ d _ s _ doubled <"$PEL_GL_PROBE_FILE"
  [ "$r $g $b" = "$red $green $blue" ] ||
    e2e_fail "$row: the GL's colour bits are $r-$g-$b, expected $red-$green-$blue ($(cat "$PEL_GL_PROBE_FILE"))"
  (( d >= 16 && s >= 1 && doubled == 1 )) ||
    e2e_fail "$row: the GL lacks the depth, stencil or back buffer asked for: $(cat "$PEL_GL_PROBE_FILE")"

  choices_expect_fps_line "${size%x*}" "${size#*x}" "$bits"

  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  rm -rf "$E2E_TMP/fps"
done
echo PASS
