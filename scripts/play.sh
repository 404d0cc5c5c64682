#!/usr/bin/env bash
# Runs the show: installs what is missing, builds, makes the data, and starts
# pelorama in build/bin, the folder that holds data/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ -x ./capture ]; then
    echo "No display here: recording the show to video instead."
    ./capture --out ../../out
    exit $?
  fi
  echo "No display can be reached (DISPLAY is not set): the show needs a desktop to run on." >&2
  exit 1
fi
exec ./pelorama
