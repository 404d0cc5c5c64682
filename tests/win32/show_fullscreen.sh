#!/usr/bin/env bash
# pelorama.exe under Wine on a 640 x 480 display: the setup dialog "PeloramA"
# appears, Enter plays the show fullscreen at 640 x 480 with the soundtrack on
# a sound device (an ALSA null device), and it ends by itself with status 0 and
# both logs complete, every line ending CR LF.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480
e2e_workdir
e2e_start_show

dialog=$(e2e_wait_window PeloramA 120) || e2e_fail "no setup dialog"
e2e_key "$dialog" Return
show=$(e2e_wait_window "tavrin/pe" 120) || e2e_fail "no show window"
[ "$(e2e_window_size "$show")" = "640x480" ] || e2e_fail "window is $(e2e_window_size "$show")"
[ "$(e2e_window_origin "$show")" = "0,0" ] || e2e_fail "window at $(e2e_window_origin "$show")"
e2e_find_window "Jorv GL" >/dev/null && e2e_fail "the fallback box appeared"
e2e_find_window "Error init" >/dev/null && e2e_fail "the sound device was not opened"
e2e_wait_exit 180
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
# Lines 5 and 6 are written only once the soundtrack was handed to the device.
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "PASS"
