#!/usr/bin/env bash
# Builds the 32-bit Windows program and packs it: installs what is missing,
# builds the libraries for Windows once (a cache under $HOME/.cache, see
# scripts/build-windows-libs.sh), the Linux programs the build needs (the data
# generator and the dialog resource writer, in build/), then pelorama.exe and
# lwoinfo.exe into build-win32/bin with the show's data, and packs
# dist/pelorama-win32.zip: pelorama.exe, data/ and README.txt.
#
# Options: --no-package (build only), --tests (build the Windows tests too,
# and the Linux test tool they use).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
package=1
tests=OFF
for arg in "$@"; do
  case "$arg" in
    --no-package) package=0 ;;
    --tests) tests=ON ;;
    *) echo "usage: $0 [--no-package] [--tests]" >&2; exit 2 ;;
  esac
done
jobs=${PEL_JOBS:-$(nproc)}

scripts/install-deps.sh --windows
libs=$(scripts/build-windows-libs.sh)

# The build machine's own programs: the data and the dialog's resource script;
# with the tests, the X tool the end-to-end scripts close windows with and the
# one that hears a recording of the show.
host_targets=(show_data dialog_rc)
[ "$tests" = ON ] && host_targets+=(x_close_window sound_match)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target "${host_targets[@]}"

cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DPEL_WIN32_LIBS_DIR="$libs" -DPEL_HOST_BIN_DIR="$root/build/bin" \
  -DPEL_WIN32_EMULATOR="$root/tests/win32/wine-run.sh" -DPEL_BUILD_TESTS="$tests" >/dev/null
cmake --build build-win32 -j"$jobs"
rm -rf build-win32/bin/data
cp -r build/bin/data build-win32/bin/data

[ "$package" = 1 ] || exit 0
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist
cp build-win32/bin/pelorama.exe "$stage/"
cp -r build-win32/bin/data "$stage/data"
# A short README with Windows line ends.
sed 's/$/\r/' >"$stage/README.txt" <<'EOF'
Pelorama - a sixteen-second real-time OpenGL show.

Start pelorama.exe in this folder (it reads data\ beside it and writes its two
run logs, Initialization.txt and error.txt, here). Pick a video mode in the
dialog and press PLAY (Enter); Close or Escape ends it there. In the show,
Escape ends it early; it ends by itself after the sixteenth second.

32-bit Windows program; needs only the system's own DLLs and an OpenGL driver.
EOF
rm -f dist/pelorama-win32.zip
(cd "$stage" && zip -q -r -X "$root/dist/pelorama-win32.zip" pelorama.exe data README.txt)
echo "dist/pelorama-win32.zip: $(stat -c %s dist/pelorama-win32.zip) bytes" \
  "(pelorama.exe $(stat -c %s build-win32/bin/pelorama.exe) bytes)"
