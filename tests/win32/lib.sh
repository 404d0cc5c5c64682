# lib.sh - shared by the Windows end-to-end scripts: the Linux scripts' helpers
# (tests/e2e/lib.sh: a virtual display of their own, a work folder with the
# show's data, windows found by name, keys, logs compared byte for byte), with
# the real pelorama.exe started under Wine in a prefix of its own.
# Sourced by each tests/win32/*.sh, run as: SCRIPT BIN_DIR TOOLS_DIR (BIN_DIR
# holds pelorama.exe and data/; TOOLS_DIR the Linux build's test tools).
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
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

# win32_sound_device null|none: the show's sound device for the next start.
win32_sound_device() { wine_home "$WINE_HOME" "$1"; }

# e2e_start_show: pelorama.exe under Wine in the work folder, in the background.
e2e_start_show() {
  (cd "$E2E_WORK" && HOME="$WINE_HOME" exec wine "$E2E_BIN_DIR/pelorama.exe") >"$E2E_TMP/show.out" 2>&1 &
  SHOW_PID=$!
}

# On Windows the run logs are text-mode files: every line ends CR LF.
CRLF=$'\r\n'
E2E_INIT_START="${E2E_INIT_START//$'\n'/$CRLF}"
E2E_INIT_RENDERER="${E2E_INIT_RENDERER//$'\n'/$CRLF}"
E2E_INIT_END="${E2E_INIT_END//$'\n'/$CRLF}"
E2E_ERROR_START="${E2E_ERROR_START//$'\n'/$CRLF}"
E2E_ERROR_END="${E2E_ERROR_END//$'\n'/$CRLF}"
