#!/usr/bin/env bash
# Each picture and the soundtrack, missing or damaged: "Can't load texture or
# music.", both error lines, status 0. The model or its texture, missing or
# damaged: the show runs without them (its scenes are drawn) and ends normally.
# Nothing hangs. The files: E2E_DATA_FILES (the show's, cmake/show-files.cmake).
source "$(dirname "$0")/lib.sh"
: "${E2E_DATA_FILES:?names no data files (from cmake/show-files.cmake)}"
# The model and its texture; without them the show runs.
model_files="1.lwo redmetal.jpg"
e2e_start_xvfb 640x480

# prepare FILE missing|damaged: a work folder with that file taken away or
# damaged: the model cut short (its reads run past the end), any other file
# replaced by text that is no picture or sound at all.
prepare() {
  e2e_workdir
  local path="$E2E_WORK/data/$1"
  if [ "$2" = missing ]; then
    rm -f "$path"
  elif [ "$1" = 1.lwo ]; then
    head -c 100 "$E2E_BIN_DIR/data/1.lwo" > "$path"
  else
    for _ in $(seq 100); do echo "this is not what the name says"; done > "$path"
  fi
}

start_and_play() {
  e2e_start_show
  local dialog
  dialog=$(e2e_wait_window PeloramA) || e2e_fail "$1: no setup dialog"
  e2e_key "$dialog" Return
}

for file in $E2E_DATA_FILES; do
  case " $model_files " in *" $file "*) continue ;; esac
  for how in missing damaged; do
    prepare "$file" "$how"
    start_and_play "$file $how"
    box=$(e2e_wait_window ERROR 60) || e2e_fail "$file $how: no error box"
    e2e_find_window "tavrin/pe" >/dev/null && e2e_fail "$file $how: the show window is still there under the box"
    e2e_key "$box" Return
    e2e_wait_exit 60
    [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$file $how: exit status $SHOW_STATUS"
    e2e_expect_file Initialization.txt "$E2E_INIT_START"
    e2e_expect_file error.txt "$E2E_ERROR_START--  ERROR: Can't load texture or music
 --  ERROR: Window error
"
    echo "$file $how: box, both error lines, status 0"
  done
done

for file in $model_files; do
  for how in missing damaged; do
    prepare "$file" "$how"
    start_and_play "$file $how"
    show=$(e2e_wait_window "tavrin/pe" 60) || e2e_fail "$file $how: no show window"
    e2e_wait_lit "$show" 60 || e2e_fail "$file $how: the show drew nothing"
    e2e_key_down "$show" Escape
    e2e_wait_exit 60
    e2e_key_up Escape
    [ "$SHOW_STATUS" -eq 0 ] || e2e_fail "$file $how: exit status $SHOW_STATUS"
    e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
    e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
    if [ "$file" = 1.lwo ]; then
      grep -q "model data/1.lwo not loaded" "$E2E_TMP/show.out" || e2e_fail "$file $how: no line about the model"
    fi
    echo "$file $how: the show ran without it"
  done
done
echo "PASS"
