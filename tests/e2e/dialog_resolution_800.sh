#!/bin/bash
# dialog_resolution_800.sh - a click on the already checked "800&&600", then
# PLAY: the show opens fullscreen at 800 x 600 (on an 800 x 600 screen, the one
# mode this display offers).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"

e2e_start_xvfb 800x600
e2e_workdir
e2e_start_show
dlg_wait_dialog
dlg_click r800
dlg_click play
SHOW_ID="$(dlg_show_window 120)" || e2e_fail "PLAY opened no show window"

geometry="$(e2e_window_size "$SHOW_ID")@$(e2e_window_origin "$SHOW_ID")"
[ "$geometry" = "800x600@0,0" ] || e2e_fail "show window at $geometry, expected the whole 800x600 screen"
dlg_borderless "$SHOW_ID" || e2e_fail "the show window is not borderless"

dlg_end_show "$SHOW_ID"
[ "$SHOW_STATUS" = "0" ] || e2e_fail "exit status $SHOW_STATUS"
echo PASS
