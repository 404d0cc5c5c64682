# e2e_overlay.bash - turns the end-to-end scripts of tests/e2e into runs of the
# Windows program: pelorama.exe started under Wine in a prefix of its own, a
# sound device from the HOME Wine runs with, and the run logs as Windows
# writes them. tests/e2e/lib.sh sources it last when E2E_OVERLAY names it.
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.bash"

export WINEPREFIX="$E2E_TMP/prefix"
wine_copy_prefix "$WINEPREFIX" || e2e_fail "no Wine prefix"
WINE_HOME="$E2E_TMP/home"
wine_home "$WINE_HOME" null

# Wine's server for this prefix ends with the script.
win32_cleanup() {
  wineserver -k >/dev/null 2>&1
  e2e_cleanup
}
trap win32_cleanup EXIT

# No sound device at all: no ALSA device in Wine's HOME.
e2e_no_sound_device() { wine_home "$WINE_HOME" none; }

# e2e_start_show: pelorama.exe under Wine in the work folder, in the background.
e2e_start_show() {
  (cd "$E2E_WORK" && HOME="$WINE_HOME" exec wine "$E2E_BIN_DIR/pelorama.exe") >"$E2E_TMP/show.out" 2>&1 &
  SHOW_PID=$!
}

# On Windows the run logs are text-mode files: every line ends CR LF.
e2e_log_text() { printf '%s' "${1//$'\n'/$'\r\n'}"; }
