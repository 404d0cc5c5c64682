#!/usr/bin/env bash
# With no sound device to open, "Can't initialize device" is shown, the show
# runs silently to its end, and the two renderer lines are missing from the log.
source "$(dirname "$0")/lib.sh"
e2e_no_sound_device
e2e_start_xvfb 640x480
e2e_workdir
e2e_start_show

dialog=$(e2e_wait_window PeloramA) || e2e_fail "no setup dialog"
e2e_key "$dialog" Return
box=$(e2e_wait_window "Error init") || e2e_fail "no \"Error init\" box"
e2e_key "$box" Return
e2e_wait_window "tavrin/pe" >/dev/null || e2e_fail "no show window after the box"
e2e_wait_exit 90
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "PASS"
