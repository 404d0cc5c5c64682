#!/usr/bin/env bash
# Installs the Debian packages the Windows build (`build`) or its tests under
# Wine (`test`) need, when they are missing (with sudo when not run as root).
#   build: the mingw-w64 compilers for i686 and what unpacks and builds Debian's
#          source packages of the libraries;
#   test:  Wine for 32-bit programs, Mesa's i386 GL libraries (so WGL gets an
#          llvmpipe context) and the tools the end-to-end runs use.
set -euo pipefail

case "${1:-}" in
  build)
    packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 dpkg-dev cmake make pkg-config zip) ;;
  test)
    packages=(wine wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
      xvfb xauth xdotool x11-utils imagemagick fonts-comic-neue) ;;
  *)
    echo "usage: $0 build|test" >&2
    exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt=($sudo apt-get -o DPkg::Lock::Timeout=900)
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
"${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
