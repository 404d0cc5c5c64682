#!/usr/bin/env bash
# Runs the show: installs what is missing, builds, makes the data, and starts
# pelorama in build/bin, the folder that holds data/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build/bin
display_reachable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
if ! display_reachable; then
  if [ -x ./capture ]; then
    echo "No display here: recording the show to video instead."
    exec ./capture --out "$(cd ../.. && pwd)/out"
  fi
  echo "No display can be reached: the show needs a desktop to run on." >&2
  exit 1
fi
exec ./pelorama
