#!/usr/bin/env bash
# Builds the libraries the browser build links (libjpeg-turbo with the IJG API
# 62, libopenmpt, FreeType, libsndfile with its external codecs: libogg,
# libvorbis, libFLAC, libopus and mpg123, and Mesa's GLU: its utility part and
# its tessellator) from Debian's own source packages, static, with Debian's
# emscripten, and prints the folder that holds them (include/, lib/).
#
# The page reads its soundtrack and never writes one, so libsndfile is built
# to decode only (scripts/patches/libsndfile-decode-only.patch): the encoders'
# entry points it calls fail, and the encoders (LAME, libvorbisenc, and those
# of libFLAC and libopus) stay out of the program. LAME is still built, as
# libsndfile's configuration wants it for MP3, but nothing links it.
#
# The folder is a cache outside the clone, under ${XDG_CACHE_HOME:-$HOME/.cache},
# named after the source versions, the compiler and the build scripts, so later
# builds reuse it. Two builds that start at once do not trip over each other:
# the cache is locked while it is made, every library is built in a temporary
# folder, and the finished set is moved into place in one rename
# (scripts/lib/cross-libs.sh, which the Windows library build shares). Nothing
# is downloaded but Debian's source packages (emscripten's own ports are not
# used).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib/cross-libs.sh

scripts/install-deps.sh --web >&2

# Debian's node and emscripten: the compiler's JavaScript passes find their
# modules (acorn) in Debian's folder, and node's own fetch stays off, as
# emscripten's output expects to read files through node's file system.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
# Debian ships emscripten's system libraries already built, in a frozen cache
# that any user can read: emcc builds nothing there and needs no cache of its
# own (EM_CACHE stays as Debian sets it).

cross_name=build-web-libs
cross_cache=web-libs
sources=(libjpeg-turbo libogg libvorbis flac opus mpg123 lame libsndfile libopenmpt freetype libglu)
cross_key_files=(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
cross_compiler=$(emcc --version | head -n1)
# Programs the libraries' CMake checks build run under node.
cross_cmake=(emcmake cmake -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node)
cross_configure=(emconfigure ./configure)
cross_make=(emmake make)
cross_patches=("$root/scripts/patches/libsndfile-decode-only.patch")
cross_sndfile_cflags=-DSNDFILE_DECODE_ONLY
jobs=${PEL_JOBS:-$(nproc)}

# Every library optimised for size (the page is downloaded; the show decodes
# one picture of each, one font and one soundtrack, and the mix of a few
# channels is a small part of a frame: libopenmpt at -Os is a fifth smaller
# than at -O2), and with C++ exceptions caught (libopenmpt reports a damaged
# module by throwing inside itself).
export CFLAGS="-Os" CXXFLAGS="-Os -fexceptions" LDFLAGS="-fexceptions"

cross_begin
# emscripten's toolchain looks inside the folders of CMAKE_FIND_ROOT_PATH only.
cross_find_stage=(-DCMAKE_FIND_ROOT_PATH="$stage" -DCMAKE_PREFIX_PATH="$stage")

build_jpeg
# Opus in portable C alone: no intrinsics, no choice of them at run time.
build_codecs -- --disable-intrinsics --disable-rtcd
build_sndfile
# Every encoder entry point libsndfile calls is its own stub: none may be left
# for the link to take from the codecs' libraries.
encoders='^(lame_|id3tag_|vorbis_encode_|FLAC__stream_encoder_|FLAC__StreamEncoder|opus_(multistream_)?(surround_)?encode)'
calls=$(emnm -u "$stage/lib/libsndfile.a" | awk '{print $NF}' | grep -E "$encoders" | sort -u)
defines=$(emnm --defined-only "$stage/lib/libsndfile.a" | awk '{print $NF}' | grep -E "$encoders" | sort -u)
missing=$(comm -23 <(echo "$calls") <(echo "$defines"))
if [ -n "$missing" ]; then
  echo "build-web-libs: libsndfile still calls encoders of its codecs: $(echo $missing)" >&2
  exit 1
fi
build_openmpt

# FreeType: the outline fonts alone, none of its optional libraries.
src=$(fetch freetype)
cmake_build "$src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON

# Mesa's GLU: its utilities (projection, quadrics, mipmaps, errors) and its
# tessellator, the parts the program calls; not the NURBS part. The Debian
# package's own diff holds its packaging only, so its upstream tarball is
# enough (and the archive here does not always serve the diff).
(cd "$work/src" && run apt-get source --tar-only --only-source libglu)
tar -xzf "$work"/src/libglu_*.orig.tar.gz -C "$work/src"
src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "glu-*" | head -n1)
(
  cd "$src"
  mkdir -p pel-build
  objects=()
  # priorityq-heap.c is not a unit of its own: priorityq.c includes it.
  for c in src/libutil/*.c src/libtess/*.c; do
    [ "$(basename "$c")" = priorityq-heap.c ] && continue
    o=pel-build/$(basename "$c" .c).o
    objects+=("$o")
    echo "emcc -c $c" >>"$log"
    run emcc $CFLAGS -DNDEBUG -DLIBRARYBUILD -Iinclude -Isrc/include -c "$c" -o "$o"
  done
  run emar rcs "$stage/lib/libGLU.a" "${objects[@]}"
  mkdir -p "$stage/include/GL"
  cp include/GL/glu.h "$stage/include/GL/"
)

cross_finish libjpeg libfreetype libsndfile libmp3lame libmpg123 libFLAC libvorbisenc libvorbis libopus libogg \
  libopenmpt libGLU
