#!/usr/bin/env bash
# On a display without 640 x 480 the fullscreen box appears; Yes opens a window
# whose client area is 640 x 480 and shows the show, which ends by itself with
# status 0 and both logs complete.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 1024x768
e2e_workdir
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_key "$dialog" Return
box=$(e2e_wait_window "Jorv GL") || e2e_fail "no fullscreen fallback box"
e2e_key "$box" Return
show=$(e2e_wait_window "tavrin/pe") || e2e_fail "no show window"
size=$(e2e_window_size "$show")
[ "$size" = "640x480" ] || e2e_fail "client area is $size, not 640x480"
e2e_wait_lit "$show" 60 || e2e_fail "the window shows nothing of the show"
e2e_wait_exit 90
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "PASS"
