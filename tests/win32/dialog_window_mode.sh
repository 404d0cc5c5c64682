#!/usr/bin/env bash
# pelorama.exe under Wine: "window" clicked in the setup dialog, then PLAY,
# opens a window whose client area is the last chosen resolution (640 x 480
# when none was clicked), its frame at the screen's origin; Escape ends the
# show with status 0 and both logs complete.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../e2e/dialog_common.bash"
e2e_start_xvfb 1024x768
e2e_workdir
e2e_start_show

dlg_wait_dialog
dlg_click window
dlg_click play
show=$(e2e_wait_window "tavrin/pe" 120) || e2e_fail "no show window"
[ "$(e2e_window_size "$show")" = "640x480" ] || e2e_fail "client area is $(e2e_window_size "$show")"
e2e_find_window "Jorv GL" >/dev/null && e2e_fail "the fallback box appeared"
# The frame at the origin: the client area starts one border in from the
# left and a border and the caption down from the top.
IFS=, read -r cx cy <<<"$(e2e_window_origin "$show")"
[ "$cx" -gt 0 ] && [ "$cy" -gt "$cx" ] || e2e_fail "client area at $cx,$cy: the frame is not at the origin"
sleep 2
e2e_key "$show" Escape
e2e_wait_exit 120
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "PASS"
