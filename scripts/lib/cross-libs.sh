# cross-libs.sh - what the two cross builds of the libraries share
# (scripts/build-web-libs.sh for the browser, scripts/build-windows-libs.sh for
# 32-bit Windows): Debian's source packages fetched, a cache folder named
# after them, built under a lock in a temporary folder and moved into place in
# one rename, the CMake and autotools steps, and the recipes of the libraries
# both targets link (libjpeg-turbo, libogg, libvorbis, libFLAC, libopus,
# mpg123, LAME, libsndfile, libopenmpt).
#
# Sourced, not run. The script that sources it names its target first:
#   cross_name        the name its messages start with (build-web-libs)
#   cross_cache       the cache's folder under pelorama/ (web-libs)
#   sources           the Debian source packages it builds (an array)
#   cross_key_files   files whose contents name the set, besides the two
#                     scripts and the patches (its toolchain file) (an array)
#   cross_compiler    the compiler's version, which names the set too
#   cross_cmake       how CMake configures for the target (an array: the
#                     command, then its options)
#   cross_configure   how an autotools configure runs for it (an array)
#   cross_make        how make runs for it (an array)
#   jobs              how many jobs a build step runs
# and may name cross_sndfile_cflags (flags libsndfile alone is compiled with)
# and cross_patches (patches of the Debian sources, each named after its
# package: libsndfile-*.patch), which name the set too.
# Then it calls cross_begin (which prints the folder and exits when the set is
# already made, or takes the lock and makes the work folders), names
#   cross_find_stage  the CMake options that find the libraries built before
#                     in the stage folder, $stage (an array)
# and calls the recipes it wants, then cross_finish.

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

source_version() {  # the version of source package $1, from its .dsc name
  grep -o "'[^']*/${1}_[^']*\.dsc'" <<<"$uris" | head -n1 | sed -e "s|.*/${1}_||" -e "s|\.dsc'||"
}

# The set's folder, named after both scripts, the target's own files, every
# source version and the compiler; printed, and the script ends, when it is
# already complete. Otherwise the cache is locked (a build that started first
# may finish it meanwhile) and the work folders are made: $work/src for the
# sources, $stage for what is installed, $log for the steps' output.
cross_begin() {
  uris=$(print_uris)
  if ! grep -q "\.dsc'" <<<"$uris"; then add_deb_src; uris=$(print_uris); fi

  local key_text s v
  # The script that sources this one, by its name in scripts/ ($0 may be
  # relative to the folder it was started from, which is not this one).
  key_text="$(sha256sum "$root/scripts/${0##*/}" "${BASH_SOURCE[0]}" "${cross_key_files[@]}" \
    "${cross_patches[@]}" | cut -d' ' -f1)"
  for s in "${sources[@]}"; do
    v=$(source_version "$s")
    if [ -z "$v" ]; then echo "$cross_name: no source package $s in the apt sources" >&2; exit 1; fi
    key_text+=" $s=$v"
  done
  key_text+=" $cross_compiler"
  key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)

  cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelorama/$cross_cache
  prefix=$cache/$key
  mkdir -p "$cache"
  if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

  exec 9>"$cache/.lock"
  echo "$cross_name: waiting for the cache lock" >&2
  flock 9
  if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi  # made while we waited

  work=$(mktemp -d "$cache/.build-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  stage=$work/stage
  mkdir -p "$stage/include" "$stage/lib" "$work/src"
  log=$work/build.log
  echo "$cross_name: building into $prefix (log: $log while it runs)" >&2
}

run() {  # a build step; its output goes to the log, shown when it fails
  if ! "$@" >>"$log" 2>&1; then
    echo "$cross_name: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# Unpacks Debian's source package $1 and applies the target's patches of it
# (those of cross_patches named $1-*.patch); prints its folder.
fetch() {
  local dir p
  (
    cd "$work/src"
    if ! apt-get source --only-source "$1" >>"$log" 2>&1; then
      # The archive may lack a detached signature of an upstream tarball (a
      # file apt cannot fetch makes it unpack nothing): fetch the package's
      # parts, which apt checks against the archive's index, and unpack them.
      echo "$cross_name: $1: unpacking the parts of the package the archive has" >>"$log"
      run apt-get source --only-source --dsc-only "$1"
      run apt-get source --only-source --tar-only "$1"
      run apt-get source --only-source --diff-only "$1"
      run dpkg-source --no-check -x "$(ls "$1"_*.dsc | head -n1)"
    fi
  ) || exit 1
  dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n1)
  if [ -z "$dir" ]; then echo "$cross_name: $1 was not unpacked" >&2; exit 1; fi
  for p in "${cross_patches[@]}"; do
    case "${p##*/}" in
      "$1"-*.patch) echo "$cross_name: $1: applying ${p##*/}" >>"$log"; run patch -d "$dir" -p1 -i "$p" ;;
    esac
  done
  echo "$dir"
}

cmake_build() {  # source folder, then the project's own options
  local src=$1
  shift
  run "${cross_cmake[@]}" -S "$src" -B "$src/pel-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$src/pel-build" -j"$jobs"
  run cmake --install "$src/pel-build"
}

autotools_build() {  # source folder, then the project's own options
  local src=$1
  shift
  (
    cd "$src"
    export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig  # only what this script built
    run "${cross_configure[@]}" --prefix="$stage" --disable-shared --enable-static "$@"
    run "${cross_make[@]}" -j"$jobs"
    run "${cross_make[@]}" install
  )
}

# libjpeg-turbo: the IJG API 62 (the default), no SIMD (the show decodes one
# texture), no TurboJPEG API.
build_jpeg() {
  local src
  src=$(fetch libjpeg-turbo)
  cmake_build "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
}

# The codecs libsndfile reads (and writes) through, as Debian builds it:
# libogg, libvorbis, libFLAC, libopus, and mpg123 and LAME for MP3. Each finds
# the ones before it in the stage folder; none has its programs, tests or
# documents, nor a stack protector or fortified sources (which would need
# libssp on Windows). Options after -- go to Opus's configure.
build_codecs() {
  local src
  [ "${1:-}" = -- ] && shift
  src=$(fetch libogg)
  cmake_build "$src" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
  src=$(fetch libvorbis)
  cmake_build "$src" "${cross_find_stage[@]}"
  src=$(fetch flac)
  cmake_build "$src" "${cross_find_stage[@]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF \
    -DWITH_FORTIFY_SOURCE=OFF
  # Opus by its autotools (the CMake files of its tarball are incomplete).
  src=$(fetch opus)
  autotools_build "$src" --disable-doc --disable-extra-programs --disable-stack-protector "$@"
  # mpg123: the decoding library with its portable C decoder (the build
  # machine's processor is not the target's); its programs get the dummy
  # output alone.
  src=$(fetch mpg123)
  autotools_build "$src" --with-cpu=generic_fpu --enable-network=no --enable-modules=no \
    --with-default-audio=dummy --with-audio=dummy
  # LAME: the encoding library alone. Debian's patches change its autotools
  # files, so they are made anew, as Debian's own build does.
  src=$(fetch lame)
  (cd "$src" && run autoreconf -fi)
  autotools_build "$src" --disable-frontend --disable-decoder --disable-gtktest
}

# libsndfile, with those codecs: WAV, AIFF, FLAC, Ogg Vorbis, Opus and MP3
# among the rest; no programs or tests.
# libFLAC's header takes its functions from a DLL unless told that the library
# is static: a target says so in cross_sndfile_cflags.
build_sndfile() {
  local src cflags
  src=$(fetch libsndfile)
  cflags=$(echo ${CFLAGS:-} ${cross_sndfile_cflags:-})
  CFLAGS=$cflags cmake_build "$src" "${cross_find_stage[@]}" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DBUILD_REGTEST=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
  if ! grep -q "^#define HAVE_EXTERNAL_XIPH_LIBS 1" "$src/pel-build/src/config.h" ||
     ! grep -q "^#define HAVE_MPEG 1" "$src/pel-build/src/config.h"; then
    echo "$cross_name: libsndfile was configured without its codecs" >&2
    grep -i "codec\|found\|mpeg" "$log" | tail -n 20 >&2
    exit 1
  fi
}

# libopenmpt: the library alone, with its own built-in decoders only.
build_openmpt() {
  local src
  src=$(fetch libopenmpt)
  (
    cd "$src"
    export PKG_CONFIG_LIBDIR=/nonexistent  # none of the build machine's libraries
    run "${cross_configure[@]}" --prefix="$stage" \
      --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac
    run "${cross_make[@]}" -j"$jobs"
    run "${cross_make[@]}" install
  )
}

# Checks that every archive named (libjpeg, libsndfile...) was installed,
# keeps only the libraries, their headers and their package files (the package
# files name the folder the set will have once it is moved in place), and
# moves the set into place.
cross_finish() {
  local a
  for a in "$@"; do
    if [ ! -f "$stage/lib/$a.a" ]; then echo "$cross_name: $a.a was not installed" >&2; exit 1; fi
  done
  rm -rf "$stage/bin" "$stage/share/doc" "$stage/share/man"
  grep -rlF "$stage" "$stage/lib" | while read -r f; do sed -i "s|$stage|$prefix|g" "$f"; done
  touch "$stage/.complete"
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  echo "$cross_name: done" >&2
  echo "$prefix"
}
