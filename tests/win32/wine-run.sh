#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGS...] - runs a cross-built test program under Wine in
# the unit tests' own prefix, with no display; its exit status is the
# program's. ctest uses it as the emulator of the Windows build.
# PEL_WINE_SOUND=null|none gives it an ALSA null sound device, or none.
set -euo pipefail
source "$(dirname "$0")/wine_prefix.bash"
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
# PEL_WINE_SOUND null|none: the sound device, from the HOME Wine runs with.
if [ -n "${PEL_WINE_SOUND:-}" ]; then
  export HOME="$WINE_ROOT/home-$PEL_WINE_SOUND"
  wine_home "$HOME" "$PEL_WINE_SOUND"
fi
exec wine "$@"
