#!/usr/bin/env bash
# Escape and the dialog's close box end pelorama.exe at the setup dialog:
# status 0, both logs holding only their start lines (CR LF), no show window.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 1024x768

for way in escape closebox; do
  e2e_workdir
  e2e_start_show
  dialog=$(e2e_wait_window PeloramA 120) || e2e_fail "$way: no setup dialog"
  sleep 0.5  # mapped is not yet ready for input
  case "$way" in
    escape) e2e_key "$dialog" Escape ;;
    closebox) e2e_close_box "$dialog" || e2e_fail "cannot send WM_DELETE_WINDOW" ;;
  esac
  n=0
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    xwininfo -root -tree 2>/dev/null | grep -q '"tavrin/pe":' && e2e_fail "$way: a show window was made"
    sleep 0.1
    n=$((n + 1))
    [ $n -gt 600 ] && e2e_fail "$way: the program did not end"
  done
  e2e_wait_exit 10
  [ "$SHOW_STATUS" = "0" ] || e2e_fail "$way: exit status $SHOW_STATUS, not 0"
  e2e_expect_file Initialization.txt "$E2E_INIT_START"
  e2e_expect_file error.txt "$E2E_ERROR_START"
  echo "$way: status 0, start lines only, no window"
done
echo PASS
