#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGS...] - runs a cross-built test program under Wine in
# the unit tests' own prefix, with no display; its exit status is the
# program's. ctest uses it as the emulator of the Windows build.
# PEL_WINE_SOUND=null|file|none gives it an ALSA null sound device, the same
# recording what it plays (PEL_WINE_RECORDING names the file), or none.
# PEL_WINE_DISPLAY=1 (or =WIDTHxHEIGHT; 1 is 640x480) gives it a virtual
# display of 24-bit pixels and a prefix of its own (GL under Wine needs an X
# display; one prefix's server keeps to one display).
# With it, PEL_WINE_TRACE=CHANNELS writes Wine's trace of those channels to a
# file the program finds in PEL_WINE_TRACE_FILE (shown when it fails).
set -euo pipefail
source "$(dirname "$0")/wine_prefix.bash"

if [ -n "${PEL_WINE_SOUND:-}" ]; then
  export HOME="$WINE_ROOT/home-$PEL_WINE_SOUND"
  wine_home "$HOME" "$PEL_WINE_SOUND"
  export PEL_WINE_RECORDING="$HOME/played.wav"
  rm -f "$PEL_WINE_RECORDING"
fi

if [ -n "${PEL_WINE_DISPLAY:-}" ]; then
  size="$PEL_WINE_DISPLAY"
  [ "$size" = 1 ] && size=640x480
  own="$(mktemp -d /tmp/pelorama-wine-XXXXXX)"
  xvfb=""
  cleanup() {
    WINEPREFIX="$own/prefix" wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$own"
  }
  trap cleanup EXIT
  wine_copy_prefix "$own/prefix"
  Xvfb -displayfd 8 -screen 0 "${size}x24" -nolisten tcp -noreset 8>"$own/displayfd" >"$own/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$own/displayfd" ] && break; sleep 0.1; done
  [ -s "$own/displayfd" ] || { echo "wine-run: Xvfb did not start: $(cat "$own/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$own/displayfd" | tr -d '[:space:]')"
  status=0
  if [ -n "${PEL_WINE_TRACE:-}" ]; then
    export PEL_WINE_TRACE_FILE="$own/trace.txt"
    WINEDEBUG="$PEL_WINE_TRACE" WINEPREFIX="$own/prefix" wine "$@" 2>"$PEL_WINE_TRACE_FILE" || status=$?
    [ "$status" = 0 ] || grep -v ':trace:' "$PEL_WINE_TRACE_FILE" >&2 || true
  else
    WINEPREFIX="$own/prefix" wine "$@" || status=$?
  fi
  exit "$status"
fi

unit="$WINE_ROOT/unit"
if [ ! -f "$unit/.ready" ]; then
  wine_make_template
  exec {lock}>"$WINE_ROOT/.lock"
  flock "$lock"
  [ -f "$unit/.ready" ] || { tmp="$(mktemp -d "$WINE_ROOT/.unit-XXXXXX")" && wine_copy_prefix "$tmp" &&
    mv "$tmp" "$unit"; }
  flock -u "$lock"
fi
export WINEPREFIX="$unit"
unset DISPLAY
exec wine "$@"
