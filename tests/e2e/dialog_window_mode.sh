#!/bin/bash
# dialog_window_mode.sh - "window" then PLAY opens a window, not the whole
# screen, whose client area is the last resolution chosen: 640 x 480 when none
# was clicked, 1024 x 768 after "1024&&864" (its label says 864, its value is
# 768), chosen before "window" disabled the resolution buttons.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"

e2e_start_xvfb 1280x1024

run_windowed() {
  local expected="$1"
  shift
  e2e_workdir
  e2e_start_show
  dlg_wait_dialog
  for control in "$@"; do dlg_click "$control"; done
  dlg_click play
  SHOW_ID="$(dlg_show_window 120)" || e2e_fail "no show window after ${*} PLAY"
  local size
  size="$(e2e_window_size "$SHOW_ID")"
  [ "$size" = "$expected" ] || e2e_fail "after ${*}: client area $size, expected $expected"
  # A window of the desktop, not the screen's own mode.
  [ "$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')" = "1280x1024" ] || e2e_fail "the screen mode changed"
  dlg_borderless "$SHOW_ID" && e2e_fail "after ${*}: the window has no frame"
  e2e_screenshot "$E2E_TMP/window-$expected.png"
  dlg_end_show "$SHOW_ID"
  [ "$SHOW_STATUS" = "0" ] || e2e_fail "exit status $SHOW_STATUS"
  echo "${*} play: window with a $size client area"
}

run_windowed 640x480 window
run_windowed 1024x768 r1024 window
echo PASS
