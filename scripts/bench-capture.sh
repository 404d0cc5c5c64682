#!/usr/bin/env bash
# Times the whole capture of the show with its video against the same capture
# without an encoder (--no-video: frames, digests, soundtrack and sheet), at
# each size: by default two of the setup dialog's modes, 640 x 480 and
# 1152 x 864, and the video sites' 1440 x 1080 (4:3), 1920 x 1080 and
# 2880 x 2160 (4:3). The runs are interleaved (video, none, video, none, ...)
# so that both see the same load, and the best of each is taken.
# Prints each run, then per size the ratio of the two and the real-time factor
# (16 s of show over the time of the capture with its video).
# Usage: scripts/bench-capture.sh BIN_DIR [ROUNDS [SIZE...]]  (BIN_DIR holds capture and data/)
set -euo pipefail
bin="$(cd "$1" && pwd)"
rounds="${2:-3}"
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x480 1152x864 1440x1080 1920x1080 2880x2160)
out="$(mktemp -d -t bench-capture.XXXXXX)"
trap 'rm -rf "$out"' EXIT

# seconds CAPTURE-ARGS...: the wall time of one whole capture, in seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  (cd "$bin" && ./capture --out "$out/run" "$@" >/dev/null 2>"$out/err") || {
    echo "capture $* failed: $(tail -n 3 "$out/err")" >&2
    exit 1
  }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

best() { tr ' ' '\n' | sort -n | head -n 1; }

echo "capture of the whole show, 60 frames per clock tick, $rounds interleaved rounds, best of each"
for size in "${sizes[@]}"; do
  with=()
  without=()
  for _ in $(seq "$rounds"); do
    with+=("$(seconds --resolution "$size")")
    without+=("$(seconds --resolution "$size" --no-video)")
  done
  w=$(echo "${with[*]}" | best)
  n=$(echo "${without[*]}" | best)
  echo "  $size  with video: ${with[*]} s   without encoder: ${without[*]} s"
  awk -v w="$w" -v n="$n" -v s="$size" 'BEGIN {
    printf "  %s  capture with video %.2f s, without encoder %.2f s: ratio %.2f (target < 1.3), real-time factor %.1f\n",
      s, w, n, w / n, 16 / w }'
done
