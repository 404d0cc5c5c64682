#!/usr/bin/env bash
# desktop_weston_xwayland.sh - on a Wayland desktop as it comes (WAYLAND_DISPLAY
# and DISPLAY both set): GTK draws the dialog as a Wayland window, SDL takes
# X11 through weston's XWayland, and the show covers the 1280 x 720 screen (it
# is drawn at the screen's own size there, so nothing is stretched); it ends by
# itself with both logs. "window" gives a window
# with weston's frame and title bar, and Escape ends the show early.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"
source "$(dirname "$0")/desktop_weston.bash"

weston_start 1280x720
unset SDL_VIDEODRIVER

e2e_workdir
e2e_start_show
weston_wait_dialog
weston_dialog_enter
# Covered: no edge of the desktop below the panel is left as it was.
deadline=$((SECONDS + 60))
until weston_shot "$E2E_TMP/covered.png" && weston_covered "$E2E_TMP/covered.png" &&
      awk -v m="$(weston_brightest "$E2E_TMP/covered.png" 256x144+512+288)" 'BEGIN {exit !(m > 0.2)}'; do
  kill -0 "$SHOW_PID" 2>/dev/null && [ $SECONDS -lt $deadline ] || weston_fail "the show never covered the screen"
  sleep 0.1
done
e2e_wait_exit 60 "the show did not end by itself"
[ "$SHOW_STATUS" = "0" ] || weston_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "fullscreen: the screen covered, ended by itself"

weston_window_mode
echo PASS
