#!/usr/bin/env bash
# desktop_weston_wayland.sh - on a Wayland desktop with SDL on Wayland itself
# (SDL_VIDEODRIVER=wayland, SDL 3's default): a compositor never changes the
# display's mode, so "fullscreen 640 x 480" is the show at 640 x 480 scaled to
# cover the 1280 x 720 screen with its aspect kept, black at its sides, with no
# question asked; it ends by itself with both logs. "window" gives a window
# with a title bar (libdecor's), and Escape ends the show early.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_common.bash"
source "$(dirname "$0")/desktop_weston.bash"

weston_start 1280x720
export SDL_VIDEODRIVER=wayland

# Fullscreen: 640 x 480 scaled by 1.5 to 960 x 720, 160 columns of black each side.
e2e_workdir
e2e_start_show
weston_wait_dialog
weston_dialog_enter
# The tunnel fills the show's frame: its edges just inside columns 160 to
# 1119 and rows 0 to 719 are lit, the columns outside black, so the frame is
# 960 x 720, the 4:3 of 640 x 480.
frame_alone() {
  inside="$(for g in 8x720+160+0 8x720+1112+0 960x8+160+0 960x8+160+712; do weston_brightest "$1" $g; echo; done | tr '\n' ' ')"
  outside="$(for g in 150x720+0+0 150x720+1130+0; do weston_brightest "$1" $g; echo; done | tr '\n' ' ')"
  echo "$inside $outside" | awk '{exit !($1 > 0.1 && $2 > 0.1 && $3 > 0.1 && $4 > 0.1 && $5 < 0.02 && $6 < 0.02)}'
}
deadline=$((SECONDS + 60))
until weston_shot "$E2E_TMP/fullscreen.png" && frame_alone "$E2E_TMP/fullscreen.png"; do
  kill -0 "$SHOW_PID" 2>/dev/null && [ $SECONDS -lt $deadline ] ||
    weston_fail "the show never filled columns 160 to 1119 and every row alone (its edges $inside, beside it $outside)"
  sleep 0.1
done
e2e_wait_exit 60 "the show did not end by itself"
[ "$SHOW_STATUS" = "0" ] || weston_fail "exit status $SHOW_STATUS"
grep -q "did not change" "$E2E_TMP/show.out" && weston_fail "the mode switch was refused: $(cat "$E2E_TMP/show.out")"
e2e_expect_file Initialization.txt "$E2E_INIT_START$E2E_INIT_RENDERER$E2E_INIT_END"
e2e_expect_file error.txt "$E2E_ERROR_START$E2E_ERROR_END"
echo "fullscreen: scaled with its aspect kept, ended by itself"

weston_window_mode
echo PASS
