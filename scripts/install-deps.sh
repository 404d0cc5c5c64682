#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the show need,
# when they are missing (with sudo when not run as root). Nothing else.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev libegl-mesa0
  libsdl2-dev libgtk-3-dev libx11-dev libxrandr-dev
  libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev libpng-dev
  libopenmpt-dev libsndfile1-dev libswscale-dev
  fonts-comic-neue fonts-dejavu-core
  ffmpeg
  libgtest-dev
  xvfb xauth xdotool x11-utils imagemagick
)
# Extras for the benchmarks and the fuzzer, asked for by their own scripts.
if [ "${1:-}" = "--bench" ]; then packages+=(libbenchmark-dev libassimp-dev libxtst-dev hyperfine); fi
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libjpeg-turbo-progs); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
