#!/bin/bash
# dialog_close_ways.sh - Close, Escape and the dialog's close box all end the
# program the same way: exit status 0, both logs holding only their start
# lines, and no show window ever made. Each way first changes a setting, which
# must not matter.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"

e2e_start_xvfb 1024x768

for way in close escape closebox; do
  e2e_workdir
  e2e_start_show
  dlg_wait_dialog
  dlg_click window
  case "$way" in
    close) dlg_click close ;;
    escape) e2e_key "$DLG_ID" Escape ;;
    closebox) dlg_wm_close "$DLG_ID" ;;
  esac
  # Watch for a show window until the program has ended.
  n=0
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    dlg_any_show_window && e2e_fail "$way: a show window was made"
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
