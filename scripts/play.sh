#!/usr/bin/env bash
# Runs the show: installs what is missing, builds, makes the data, and starts
# pelorama in build/bin, the folder that holds data/. One line per step; the
# package manager's, the compiler's and the capture's own output go to logs in
# build/logs, and a step that fails shows the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
logs="$PWD/build/logs"
mkdir -p "$logs"

# step WHAT LOG COMMAND...: one line saying what is done, the command's output
# in the log; on failure the log's end (without the build's progress lines)
# and where the whole of it is.
step() {
  local what="$1" log="$logs/$2"
  shift 2
  echo "$what"
  if ! "$@" </dev/null >"$log" 2>&1; then
    echo "$what failed; the end of its output ($log):" >&2
    grep -v '^\[ *[0-9]*%\] ' "$log" | tail -n 60 >&2
    exit 1
  fi
}

PEL_LOG_DIR="$logs" scripts/install-deps.sh
step "Building the show" build.log scripts/build.sh pelorama capture
step "Making the show's data" data.log scripts/build.sh show_data
cd build/bin
display_reachable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
if ! display_reachable; then
  if [ -x ./capture ]; then
    out="$(cd ../.. && pwd)/out"
    step "No display here: recording the show to video instead" capture.log ./capture --out "$out"
    # Where the video and the contact sheet are, as the capture said.
    grep -E '^  (video|contact sheet): ' "$logs/capture.log" || true
    exit 0
  fi
  echo "No display can be reached: the show needs a desktop to run on." >&2
  exit 1
fi
exec ./pelorama
