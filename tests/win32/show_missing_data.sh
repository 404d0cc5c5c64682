#!/usr/bin/env bash
# pelorama.exe with data missing or damaged: a picture or the soundtrack gives
# "Can't load texture or music." with the show window already gone, both error
# lines and status 0; without the model, or with its texture damaged, the show
# runs and ends normally.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 640x480

# prepare FILE missing|damaged: the work folder with that file taken away or
# replaced by text that is no picture, sound or model.
prepare() {
  e2e_workdir
  local path="$E2E_WORK/data/$1"
  if [ "$2" = missing ]; then
    rm -f "$path"
  else
    for _ in $(seq 100); do echo "this is not what the name says"; done >"$path"
  fi
}

start_and_play() {
  e2e_start_show
  local dialog
  dialog=$(e2e_wait_window PeloramA 120) || e2e_fail "$1: no setup dialog"
  e2e_key "$dialog" Return
}

for case in "kafelki.jpg missing" "3.jpg damaged" "soundtrack.halvo missing"; do
  read -r file how <<<"$case"
  prepare "$file" "$how"
  start_and_play "$case"
  box=$(e2e_wait_window ERROR 120) || e2e_fail "$case: no error box"
  e2e_find_window "tavrin/pe" >/dev/null && e2e_fail "$case: the show window is still there under the box"
  e2e_key "$box" Return
  e2e_wait_exit 60
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$case: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START"
  e2e_expect_file error.txt "$E2E_ERROR_START--  ERROR: Can't load texture or music$CRLF --  ERROR: Window error$CRLF"
  echo "$case: box, both error lines, status 0"
done

for case in "1.lwo missing" "redmetal.jpg damaged"; do
  read -r file how <<<"$case"
  prepare "$file" "$how"
  start_and_play "$case"
  show=$(e2e_wait_window "tavrin/pe" 120) || e2e_fail "$case: no show window"
  sleep 2
  e2e_key "$show" Escape
  e2e_wait_exit 60
  [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$case: exit status $SHOW_STATUS"
  e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
  e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
  if [ "$file" = 1.lwo ]; then
    grep -q "model data/1.lwo not loaded" "$E2E_TMP/show.out" || e2e_fail "$case: no line about the model"
  fi
  echo "$case: the show ran without it"
done
echo "PASS"
