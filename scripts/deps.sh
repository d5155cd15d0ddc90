#!/usr/bin/env bash
# Installs the Debian packages Sonvera builds and tests with, when missing.
# Usage: scripts/deps.sh [run|test|fuzz|windows|deb-src]
set -euo pipefail
what=${1:-run}
pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev
      libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
      libmp3lame-dev libtag1-dev libebur128-dev xdg-utils qt6-wayland)
if [ "$what" = test ]; then
  # ffmpeg and lame make the synthetic test media and decode outputs independently.
  # desktop-file-utils checks the installed menu entry.
  # weston runs the window under a real Wayland compositor (nested in Xvfb,
  # whose pointer XTest drives); at-spi2-core,
  # python3-pyatspi and dbus read the window as a screen reader does.
  pkgs+=(libgtest-dev libgmock-dev ffmpeg lame xvfb xauth time desktop-file-utils
         weston libxtst-dev at-spi2-core python3-pyatspi dbus)
fi
if [ "$what" = fuzz ]; then
  # Only scripts/fuzz.sh builds with clang; the product builds with g++.
  pkgs+=(clang libclang-rt-14-dev)
fi
if [ "$what" = windows ]; then
  # The MinGW-w64 cross build, its installer and the checks under Wine.
  pkgs+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
         libz-mingw-w64-dev wine64 wine nasm dpkg-dev autoconf automake libtool nsis
         googletest ffmpeg lame xvfb xauth x11-apps x11-utils zip unzip)
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ "$what" = deb-src ]; then
  # Source packages for the cross build: the binary archive's entries, as deb-src.
  list=/etc/apt/sources.list.d/sonvera-deb-src.sources
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=600
  exit 0
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
