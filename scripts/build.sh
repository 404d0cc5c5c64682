#!/usr/bin/env bash
# Configures and builds everything into build/ (programs and data in build/bin),
# or only the targets named (scripts/build.sh pelorama capture).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
