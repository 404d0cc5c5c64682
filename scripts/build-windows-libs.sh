#!/usr/bin/env bash
# Builds the libraries the 32-bit Windows program links (libjpeg-turbo with the
# IJG API 62, libopenmpt, libsndfile with its external codecs: libogg,
# libvorbis, libFLAC, libopus, mpg123 and LAME, and GoogleTest for the
# cross-built unit tests) from Debian's own source packages, static, for
# i686-w64-mingw32, and prints the folder that holds them (include/, lib/,
# lib/pkgconfig/).
#
# The folder is a cache outside the clone, under ${XDG_CACHE_HOME:-$HOME/.cache},
# named after the source versions, the compiler and this script, so later builds
# reuse it. Two builds that start at once do not trip over each other: the cache
# is locked while it is made, every library is built in a temporary folder, and
# the finished set is moved into place in one rename.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
toolchain=$root/cmake/i686-w64-mingw32.cmake
triple=i686-w64-mingw32

scripts/install-deps.sh --windows >&2

sources=(libjpeg-turbo libogg libvorbis flac opus mpg123 lame libsndfile libopenmpt googletest)

# Debian's source packages need a deb-src entry for the suites the machine
# already uses; add one when `apt-get source` cannot see them.
add_deb_src() {
  local list=/etc/apt/sources.list.d/pelorama-deb-src.sources
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      # deb822 stanzas of Debian's own archive, with their types made deb-src.
      awk 'BEGIN { RS=""; ORS="\n\n" } /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
      awk '$1 == "deb" && $0 ~ /debian/ { $1 = ""; sub(/^ /, "");
             if ($0 ~ /^\[/) { opts = $1; $1 = ""; sub(/^ /, "") } else opts = "";
             n = split($0, a, " "); comps = a[3]; for (i = 4; i <= n; i++) comps = comps " " a[i];
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n", a[1], a[2], comps }' \
        /etc/apt/sources.list
    fi
  } | $sudo tee "$list" >/dev/null
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq >&2
}

# What `apt-get source` would fetch, for all the sources in one look-up.
print_uris() { apt-get source --print-uris --only-source "${sources[@]}" 2>/dev/null || true; }
uris=$(print_uris)
if ! grep -q "\.dsc'" <<<"$uris"; then add_deb_src; uris=$(print_uris); fi
source_version() {  # the version of source package $1, from its .dsc name
  grep -o "'[^']*/${1}_[^']*\.dsc'" <<<"$uris" | head -n1 | sed -e "s|.*/${1}_||" -e "s|\.dsc'||"
}

key_text="$(sha256sum "$0" "$toolchain" | cut -d' ' -f1)"
for s in "${sources[@]}"; do
  v=$(source_version "$s")
  if [ -z "$v" ]; then echo "build-windows-libs: no source package $s in the apt sources" >&2; exit 1; fi
  key_text+=" $s=$v"
done
key_text+=" $($triple-g++-posix -dumpfullversion)"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelorama/win32-libs
prefix=$cache/$key
mkdir -p "$cache"
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

exec 9>"$cache/.lock"
echo "build-windows-libs: waiting for the cache lock" >&2
flock 9
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi  # made while we waited

work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage" "$work/src"
jobs=${PEL_JOBS:-8}
log=$work/build.log
echo "build-windows-libs: building into $prefix (log: $log while it runs)" >&2

run() {  # a build step; its output goes to the log, shown when it fails
  if ! "$@" >>"$log" 2>&1; then
    echo "build-windows-libs: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

fetch() {  # unpacks Debian's source package $1; prints its folder
  (
    cd "$work/src"
    if ! apt-get source --only-source "$1" >>"$log" 2>&1; then
      # The archive may lack a detached signature of an upstream tarball (a
      # file apt cannot fetch makes it unpack nothing): fetch the package's
      # parts, which apt checks against the archive's index, and unpack them.
      echo "build-windows-libs: $1: unpacking the parts of the package the archive has" >>"$log"
      run apt-get source --only-source --dsc-only "$1"
      run apt-get source --only-source --tar-only "$1"
      run apt-get source --only-source --diff-only "$1"
      run dpkg-source --no-check -x "$(ls "$1"_*.dsc | head -n1)"
    fi
  )
  find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1
}

cmake_build() {  # source folder, then the project's own options
  local src=$1
  shift
  run cmake -S "$src" -B "$src/pel-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$src/pel-build" -j"$jobs"
  run cmake --install "$src/pel-build"
}

# libjpeg-turbo: the IJG API 62 (the default), no SIMD (the show decodes one
# texture), no TurboJPEG API.
src=$(fetch libjpeg-turbo)
cmake_build "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

autotools_build() {  # source folder, then the project's own options
  local src=$1
  shift
  (
    cd "$src"
    export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig  # only what this script built
    run ./configure --host=$triple CC=$triple-gcc-posix CXX=$triple-g++-posix --prefix="$stage" \
      --disable-shared --enable-static "$@"
    run make -j"$jobs"
    run make install
  )
}

# The codecs libsndfile reads (and writes) through, as Debian builds it:
# libogg, libvorbis, libFLAC, libopus, and mpg123 and LAME for MP3. Each
# finds the ones before it in the stage folder; none has its programs,
# tests or documents. No stack protector or fortified sources: those would
# need libssp, which the program does not link.
src=$(fetch libogg)
cmake_build "$src" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
src=$(fetch libvorbis)
cmake_build "$src" -DCMAKE_PREFIX_PATH="$stage" -DPEL_WIN32_LIBS_DIR="$stage"
src=$(fetch flac)
cmake_build "$src" -DCMAKE_PREFIX_PATH="$stage" -DPEL_WIN32_LIBS_DIR="$stage" -DBUILD_CXXLIBS=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
  -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
# Opus by its autotools (the CMake files of its tarball are incomplete),
# without the fortified sources its configure would add.
src=$(fetch opus)
autotools_build "$src" --disable-doc --disable-extra-programs --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
# mpg123: the decoding library with its portable C decoder; its programs get
# the dummy output alone.
src=$(fetch mpg123)
autotools_build "$src" --with-cpu=generic_fpu --enable-network=no --enable-modules=no \
  --with-default-audio=dummy --with-audio=dummy
# LAME: the encoding library alone. Debian's patches change its autotools
# files, so they are made anew, as Debian's own build does.
src=$(fetch lame)
(cd "$src" && run autoreconf -fi)
autotools_build "$src" --disable-frontend --disable-decoder --disable-gtktest

# libsndfile, with those codecs: WAV, AIFF, FLAC, Ogg Vorbis, Opus and MP3
# among the rest; no programs or tests. libFLAC's header takes its functions
# from a DLL unless told that the library is static.
src=$(fetch libsndfile)
CFLAGS="-DFLAC__NO_DLL" cmake_build "$src" -DCMAKE_PREFIX_PATH="$stage" -DPEL_WIN32_LIBS_DIR="$stage" \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
  -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
if ! grep -q "^#define HAVE_EXTERNAL_XIPH_LIBS 1" "$src/pel-build/src/config.h" ||
   ! grep -q "^#define HAVE_MPEG 1" "$src/pel-build/src/config.h"; then
  echo "build-windows-libs: libsndfile was configured without its codecs" >&2
  grep -i "codec\|found\|mpeg" "$log" | tail -n 20 >&2
  exit 1
fi

# libopenmpt: the library alone, with its own built-in decoders only.
src=$(fetch libopenmpt)
(
  cd "$src"
  export PKG_CONFIG_LIBDIR=/nonexistent  # none of the build machine's libraries
  run ./configure --host=$triple CC=$triple-gcc-posix CXX=$triple-g++-posix --prefix="$stage" \
    --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac
  run make -j"$jobs"
  run make install
)

# GoogleTest, for the unit tests that run under Wine.
src=$(fetch googletest)
cmake_build "$src" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON

# Only the libraries, their headers and their package files are kept; the
# package files name the folder the set will have once it is moved in place.
rm -rf "$stage/bin" "$stage/share/doc" "$stage/share/man"
grep -rlF "$stage" "$stage/lib" | while read -r f; do sed -i "s|$stage|$prefix|g" "$f"; done
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "build-windows-libs: done" >&2
echo "$prefix"
