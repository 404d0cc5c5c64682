#!/usr/bin/env bash
# pelorama.exe under Wine, the show ended before its time: Escape, the close
# box (what a window manager sends) and Alt+F4 each end it with status 0 and
# both logs complete.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480

for way in escape closebox altf4; do
  e2e_workdir
  e2e_start_show
  dialog=$(e2e_wait_window PeloramA 120) || e2e_fail "$way: no setup dialog"
  e2e_key "$dialog" Return
  show=$(e2e_wait_window "tavrin/pe" 120) || e2e_fail "$way: no show window"
  sleep 2
  case "$way" in
    escape) e2e_key "$show" Escape ;;
    closebox) e2e_close_box "$show" || e2e_fail "cannot send WM_DELETE_WINDOW" ;;
    altf4) e2e_key "$show" alt+F4 ;;
  esac
  e2e_wait_exit 60
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$way: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
  e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
  echo "$way: status 0, both logs complete"
done
echo "PASS"
