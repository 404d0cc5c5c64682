#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then ctest (unit, GL and
# end-to-end tests; the end-to-end ones start their own virtual displays, and
# a window manager or a Wayland compositor where a test runs under one).
# Then the 32-bit Windows build and its tests under Wine: the model's unit
# tests cross-built, and the real pelorama.exe end to end. Then the browser
# build and its tests: the GL layer against the native GL in headless
# Chromium, and the real page end to end in Chromium, Firefox ESR and WebKitGTK.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 900)

scripts/install-deps.sh --wine
scripts/build-windows.sh --no-package --tests
(cd build-win32 && ctest --output-on-failure -j"$(nproc)" --timeout 900)

scripts/build-web.sh --no-package --tests
(cd build-web && ctest --output-on-failure -j"$(nproc)" --timeout 900)
