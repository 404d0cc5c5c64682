#!/usr/bin/env bash
# Builds the libraries the 32-bit Windows program links (libjpeg-turbo with the
# IJG API 62, libopenmpt, libsndfile with its external codecs: libogg,
# libvorbis, libFLAC, libopus, mpg123 and LAME, and GoogleTest for the
# cross-built unit tests) from Debian's own source packages, static, for
# i686-w64-mingw32, and prints the folder that holds them (include/, lib/,
# lib/pkgconfig/).
#
# The folder is a cache outside the clone, under ${XDG_CACHE_HOME:-$HOME/.cache},
# named after the source versions, the compiler and the build scripts, so later
# builds reuse it. Two builds that start at once do not trip over each other:
# the cache is locked while it is made, every library is built in a temporary
# folder, and the finished set is moved into place in one rename
# (scripts/lib/cross-libs.sh, which the browser's library build shares).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib/cross-libs.sh
toolchain=$root/cmake/i686-w64-mingw32.cmake
triple=i686-w64-mingw32

scripts/install-deps.sh --windows >&2

cross_name=build-windows-libs
cross_cache=win32-libs
sources=(libjpeg-turbo libogg libvorbis flac opus mpg123 lame libsndfile libopenmpt googletest)
cross_key_files=("$toolchain")
cross_compiler=$($triple-g++-posix -dumpfullversion)
cross_cmake=(cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain")
cross_configure=(./configure --host=$triple CC=$triple-gcc-posix CXX=$triple-g++-posix)
cross_make=(make)
cross_sndfile_cflags=-DFLAC__NO_DLL
jobs=${PEL_JOBS:-8}

cross_begin
cross_find_stage=(-DCMAKE_PREFIX_PATH="$stage" -DPEL_WIN32_LIBS_DIR="$stage")

build_jpeg
# Opus without the fortified sources its configure would add.
build_codecs -- CPPFLAGS=-D_FORTIFY_SOURCE=0
build_sndfile
build_openmpt

# GoogleTest, for the unit tests that run under Wine.
src=$(fetch googletest)
cmake_build "$src" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON

cross_finish libjpeg libsndfile libmp3lame libmpg123 libFLAC libvorbisenc libvorbis libopus libogg libopenmpt libgtest
