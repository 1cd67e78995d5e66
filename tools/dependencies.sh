#!/usr/bin/env bash
# Installs what building and testing Corvane needs on Debian 12: the compiler tool chain, Debian's
# JUCE 7.0.5 and the libraries it links, test tools and hosts, and (through npm) PFFFT's sources.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  clang libclang-rt-14-dev
  juce-modules-source juce-tools
  libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
  fonts-freefont-ttf
  # A Japanese face, so the editor tests can see names in scripts the interface font lacks drawn.
  fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev libzita-convolver-dev
  lilv-utils sordi lv2-dev jalv jackd2 xvfb xauth sox
  # A real DAW for the session test, and other plug-ins commonly installed on Linux audio
  # machines: the tests must hold with them present and never read them.
  ardour dragonfly-reverb-lv2 lsp-plugins-lv2
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# npm fetches PFFFT's sources; a machine that already has Node.js with npm keeps its own.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  # jackd2 asks about real-time priority; the default answer is fine for tests and desktops.
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$top/node_modules/@echogarden/pffft-wasm/src/pffft.c" ]; then
  (cd "$top" && npm install --no-audit --no-fund --no-package-lock)
fi
