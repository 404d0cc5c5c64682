#!/bin/bash
# dialog_enter_fullscreen.sh - Enter in the untouched dialog presses PLAY: the
# show starts at 640 x 480, 32 bits, fullscreen, although the dialog shows
# "800&&600" and "16" checked. The screen is 640 x 480, the mode this machine
# can give for that request (32-bit pixels of depth 24).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"

e2e_start_xvfb 640x480
e2e_workdir
e2e_start_show
dlg_wait_dialog
e2e_screenshot "$E2E_TMP/dialog.png"
# The template's place would put the dialog's right edge past 640: it is moved
# to stay whole on the screen.
dlg_whole_on_screen "$DLG_ID" 640 480 || e2e_fail "the dialog runs off the 640x480 screen"
e2e_key "$DLG_ID" Return
SHOW_ID="$(dlg_show_window 120)" || e2e_fail "Enter opened no show window"
e2e_wait_gone PeloramA 30 || e2e_fail "the dialog stayed on the screen"

geometry="$(e2e_window_size "$SHOW_ID")@$(e2e_window_origin "$SHOW_ID")"
[ "$geometry" = "640x480@0,0" ] || e2e_fail "show window at $geometry, expected the whole 640x480 screen"
depth="$(xwininfo -id "$SHOW_ID" | awk '/Depth:/ {print $2}')"
[ "$depth" = "24" ] || e2e_fail "show window depth $depth, expected 24 (32-bit pixels)"
# Fullscreen: no frame asked of a window manager.
dlg_borderless "$SHOW_ID" || e2e_fail "the show window is not borderless"

dlg_end_show "$SHOW_ID"
[ "$SHOW_STATUS" = "0" ] || e2e_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo PASS
