#!/usr/bin/env bash
# Installs what the Windows build and its test need on Debian 12, beside tools/dependencies.sh:
# the MinGW-w64 cross compiler (posix threads), MinGW zlib, Wine to run the Windows programs, and
# dpkg-dev, which unpacks Debian's source packages of libpng and libjpeg-turbo.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64
  dpkg-dev cmake ninja-build ccache xvfb xauth fonts-freefont-ttf
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
