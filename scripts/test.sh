#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then ctest (unit, GL and
# end-to-end tests; the end-to-end ones start their own virtual displays).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 900
