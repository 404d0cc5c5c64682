#!/usr/bin/env bash
# Escape ends the show early; the close box and Alt+F4 end it through the quit
# message. Each writes the closing log lines and exits with status 0. Each way
# is taken as soon as the show's window is there and must end the show well
# before its own clock would (sixteen seconds from the window's opening): a
# deadline of eight seconds, so a way that does nothing fails.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480

for way in escape close-box alt-f4; do
  e2e_workdir
  e2e_start_show
  dialog=$(e2e_wait_window PeloramA) || e2e_fail "$way: no setup dialog"
  e2e_key "$dialog" Return
  show=$(e2e_wait_window "tavrin/pe") || e2e_fail "$way: no show window"
  case "$way" in
    escape) e2e_key_down "$show" Escape ;;
    close-box) e2e_close_box "$show" ;;
    alt-f4) e2e_key "$show" alt+F4 ;;
  esac
  e2e_wait_exit 8 "$way: the show was still running 8 s later (its clock ends it after 16 s)"
  e2e_key_up Escape
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$way: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
  e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
  echo "$way: ended"
done
echo "PASS"
