#!/usr/bin/env bash
# show_paced_30hz.sh - on a display whose mode reports 30 Hz (Xorg's dummy
# driver, 640 x 480 at 30 Hz; Xvfb reports no rate, and the whole show at its
# 60 Hz is show_heard_and_seen.sh), the Windows backend hands the frame pacer
# the rate the system reports and the real pelorama.exe under Wine keeps it:
# frames bounded from above only, as Wine's own trace stamps the buffer swaps
# (after at most 31 unpaced ones, at most 30 a second over what was seen and
# at most 61 within any 2 s, and a fifth of a second more for Wine's stamps
# lagging on a loaded machine). Six seconds of the show are enough (its black
# first second and tunnel, both faster than 30 frames a second even on a
# loaded machine), then Escape. In a window: Wine 8 fails in its own heap
# ("free(): invalid pointer") when the show switches the dummy driver's mode
# for fullscreen.
# Made by hand once: the backend reporting no rate (the pacer then at 60 Hz)
# gave 55 frames a second, 121 within 2 s, and failed it.
# Run as: show_paced_30hz.sh BIN_DIR TOOLS_DIR, with E2E_OVERLAY naming
# tests/win32/e2e_overlay.bash. It bounds time, so it runs alone.
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../e2e/lib.sh"
source "$here/../e2e/dialog_common.bash"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "run with E2E_OVERLAY=tests/win32/e2e_overlay.bash"
e2e_start_xorg_dummy 640 480 30
e2e_workdir

TRACE="$E2E_TMP/trace.txt"
(cd "$E2E_WORK" && HOME="$WINE_HOME" WINEDEBUG=+timestamp,+wgl exec wine "$E2E_BIN_DIR/pelorama.exe") \
  >"$E2E_TMP/show.out" 2>"$TRACE" &
SHOW_PID=$!
dlg_wait_dialog
dlg_click window
e2e_key "$DLG_ID" Return
show=$(e2e_wait_window "tavrin/pe") || e2e_fail "no show window"
# Six seconds from the first swap in the trace.
n=0
until grep -q ':trace:wgl:glxdrv_wglSwapBuffers' "$TRACE"; do
  sleep 0.1
  n=$((n + 1))
  [ $n -gt 600 ] && e2e_fail "no frame within 60 s of the window"
done
sleep 6
e2e_key_down "$show" Escape
e2e_wait_exit 30 "Escape did not end the show"
e2e_key_up Escape
[ "$SHOW_STATUS" -eq 0 ] || e2e_fail "exit status $SHOW_STATUS"

awk -F: '/:trace:wgl:glxdrv_wglSwapBuffers/ {t[n++] = $1}
  END {
    j = 0
    for (i = 31; i < n; i++) {while (j < n && t[j] < t[i] + 2) j++; if (j - i > most) most = j - i}
    span = t[n - 1] - t[31]
    printf "%d frames in %.2f s after the first 31: %.1f a second; the most within 2 s: %d\n", n - 31, span,
      (n - 32) / span, most
    exit !(n > 60 && (n - 32) <= 30 * span + 1 + 6 && most <= 61 + 6)
  }' "$TRACE" >"$E2E_TMP/frames"
status=$?
cat "$E2E_TMP/frames"
[ $status -eq 0 ] || e2e_fail "more frames than the display's 30 Hz (or too few seen): $(cat "$E2E_TMP/frames")"
echo "PASS"
