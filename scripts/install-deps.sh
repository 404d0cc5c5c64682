#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the show need,
# when they are missing (with sudo when not run as root). Nothing else.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev libegl-mesa0
  libsdl2-dev libgtk-3-dev libx11-dev libxrandr-dev
  libjpeg62-turbo-dev libstb-dev libfreetype-dev libfontconfig-dev libpng-dev
  libopenmpt-dev libsndfile1-dev libswscale-dev
  fonts-comic-neue fonts-dejavu-core
  ffmpeg
  libgtest-dev
  xvfb xauth xdotool x11-utils imagemagick libxtst-dev libxdamage-dev
  xserver-xorg-core xserver-xorg-video-dummy
  tesseract-ocr tesseract-ocr-eng
  libdecor-0-plugin-1-cairo  # a window's title bar where SDL runs on Wayland
  weston xwayland openbox    # the desktops the end-to-end tests also run on
)
# Extras for the benchmarks and the fuzzer, asked for by their own scripts.
if [ "${1:-}" = "--bench" ]; then packages+=(libbenchmark-dev libassimp-dev hyperfine); fi
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libjpeg-turbo-progs); fi
# The 32-bit Windows build (scripts/build-windows.sh: the mingw-w64 compilers,
# what unpacks Debian's source packages and remakes their autotools files, with
# gettext's macros that LAME's need, zip)
# and its tests under Wine (Wine for 32-bit programs, Mesa's i386 GL so that
# WGL gets an llvmpipe context).
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 dpkg-dev zip autoconf automake libtool gettext)
fi
# ALSA's PulseAudio hook (pulseaudio for the browsers' sound, say) makes
# 32-bit programs fail to open any sound device without its 32-bit plugin.
# The Windows tests hear the program through a PulseAudio null sink of their own.
if [ "${1:-}" = "--wine" ]; then
  packages+=(wine wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libasound2-plugins:i386)
  packages+=(pulseaudio pulseaudio-utils)
fi
# The browser build (scripts/build-web-libs.sh, scripts/build-web.sh: Debian's
# emscripten and node, what unpacks Debian's source packages and remakes their
# autotools files) and its tests in headless Chromium (their harness's packages
# come from npm: Debian ships it apart from node, other builds of node bring
# their own, which Debian's would conflict with).
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten nodejs chromium dpkg-dev autoconf automake libtool gettext zip)
  # Firefox ESR and WebKitGTK (its WebDriver and MiniBrowser, its sound through
  # GStreamer to PulseAudio), each windowed on an Xvfb of the test's own, with
  # a PulseAudio of the test's own (its null sink recorded by parec), and the
  # X screen's frames grabbed by ffmpeg.
  packages+=(firefox-esr webkit2gtk-driver gstreamer1.0-pulseaudio gstreamer1.0-plugins-good pulseaudio
             pulseaudio-utils xvfb ffmpeg)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# One line here; the package manager's own output goes to a log, shown (its
# end) only when the installation fails. PEL_LOG_DIR says where (build/logs).
log_dir="${PEL_LOG_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/logs}"
mkdir -p "$log_dir"
log="$log_dir/install-deps.log"
count="${#missing[@]} packages"
[ ${#missing[@]} -eq 1 ] && count="1 package"
echo "Installing $count (the package manager's output: $log)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
install_missing() {
  echo "missing: ${missing[*]}"
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386 || return 1
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "${missing[@]}"
}
if ! install_missing </dev/null >"$log" 2>&1; then
  echo "Installing the packages failed; the end of the package manager's output ($log):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
