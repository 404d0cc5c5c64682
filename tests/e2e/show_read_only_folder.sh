#!/usr/bin/env bash
# A working folder the show cannot write to: it says so once for each run log
# on standard error, runs the whole show and ends normally, and the folder
# keeps what it held. Old logs that are themselves writable are emptied and
# hold this run alone. Run as root (whom no permission stops), the show runs
# as the user nobody.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chmod a+rx "$E2E_TMP"  # the show must reach its working folder
fi

# run_in_read_only_folder OLD_LOGS: OLD_LOGS is none, read-only or writable.
run_in_read_only_folder() {
  local old="$1"
  [ -n "${E2E_WORK:-}" ] && [ -d "$E2E_WORK" ] && chmod -R u+w "$E2E_WORK"
  e2e_workdir
  if [ "$old" != none ]; then
    printf 'old progress\n' > "$E2E_WORK/Initialization.txt"
    printf 'old errors\n' > "$E2E_WORK/error.txt"
    if [ "$old" = writable ]; then mode=666; else mode=444; fi
    chmod "$mode" "$E2E_WORK/Initialization.txt" "$E2E_WORK/error.txt"
  fi
  chmod -R a+rX "$E2E_WORK"
  chmod a-w "$E2E_WORK"
  (cd "$E2E_WORK" && exec "${as_user[@]}" "$E2E_BIN_DIR/pelorama") >"$E2E_TMP/show.out" 2>&1 &
  SHOW_PID=$!
  local dialog
  dialog=$(e2e_wait_window PeloramA 60) || e2e_fail "$old: no setup dialog"
  e2e_key "$dialog" Return
  e2e_wait_window "tavrin/pe" 60 >/dev/null || e2e_fail "$old: no show window"
  e2e_wait_exit 180  # the show ends by itself
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$old: exit status $SHOW_STATUS"
}

# expect_said LOG TIMES: the line about LOG came TIMES times on standard error.
expect_said() {
  local times
  times=$(grep -c "cannot create the run log \"$1\"" "$E2E_TMP/show.out")
  [ "$times" -eq "$2" ] || e2e_fail "the line about $1 came $times times, not $2"
}

run_in_read_only_folder none
expect_said Initialization.txt 1
expect_said error.txt 1
[ -z "$(ls -A "$E2E_WORK" | grep -v '^data$')" ] || e2e_fail "none: the folder holds $(ls -A "$E2E_WORK")"
echo "read-only folder: one line for each log, the whole show, status 0, nothing written"

run_in_read_only_folder read-only
expect_said Initialization.txt 1
expect_said error.txt 1
e2e_expect_file Initialization.txt $'old progress\n'
e2e_expect_file error.txt $'old errors\n'
echo "read-only folder and logs: one line for each log, the old logs as they were"

run_in_read_only_folder writable
expect_said Initialization.txt 0
expect_said error.txt 0
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "read-only folder, writable old logs: they hold this run alone"

# Let the cleanup remove the folders.
chmod -R u+w "$E2E_TMP"
echo "PASS"
