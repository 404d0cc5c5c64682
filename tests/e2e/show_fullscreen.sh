#!/usr/bin/env bash
# On a 640 x 480 display PLAY runs the show fullscreen, covering the screen; it
# ends by itself, on its clock's sixteenth tick of a second (so not before 12 s
# after its window appeared, however fast the machine), and leaves both logs
# complete.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480
e2e_workdir
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_key "$dialog" Return
show=$(e2e_wait_window "tavrin/pe") || e2e_fail "no show window"
opened=$SECONDS
[ "$(e2e_window_size "$show")" = "640x480" ] || e2e_fail "window is $(e2e_window_size "$show")"
[ "$(e2e_window_origin "$show")" = "0,0" ] || e2e_fail "window at $(e2e_window_origin "$show")"
e2e_find_window "Jorv GL" >/dev/null && e2e_fail "the fallback box appeared"
e2e_find_window "Error init" >/dev/null && e2e_fail "the sound device was not opened"
e2e_wait_exit 90
[ $((SECONDS - opened)) -ge 12 ] || e2e_fail "the show ended $((SECONDS - opened)) s after its window opened, before its clock's end"
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
# Lines 5 and 6 are written only once the soundtrack was handed to the device.
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "PASS"
