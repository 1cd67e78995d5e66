#!/usr/bin/env bash
# Installs what Corvane needs on Debian 12, and (through npm) PFFFT's sources.
#   tools/dependencies.sh          what building and running the installed products needs: the
#                                  compiler tool chain, Debian's JUCE 7.0.5 and the libraries it
#                                  links, the font the artwork generator draws with, help2man for
#                                  the manual page and sox for the demo (tools/install.sh)
#   tools/dependencies.sh --tests  that, and what the tests need: test frameworks, the benchmark's
#                                  peer, sanitizer run times, LV2 validators and hosts, two DAWs, X for
#                                  the editor tests, package checkers (tools/test.sh)
#   tools/dependencies.sh --windows that, and the MinGW-w64 cross compiler (posix threads), MinGW
#                                  zlib, Wine to run the Windows programs, and dpkg-dev, which
#                                  unpacks Debian's sources of libpng and libjpeg-turbo
#                                  (tools/windows/build.sh)
# ccache is among the user's packages: every build preset compiles through it.
set -euo pipefail

user_packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source juce-tools
  libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
  # The standalone app's JACK devices: the framework compiles against JACK's headers and opens
  # libjack at run time (this package brings both; a user who never uses JACK needs neither).
  libjack-jackd2-dev
  fonts-freefont-ttf help2man sox
)

test_packages=(
  git clang-format clang libclang-rt-14-dev
  # A Japanese face, so the editor tests can see names in scripts the interface font lacks drawn.
  fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev libzita-convolver-dev
  lilv-utils sordi lv2-dev liblilv-dev jalv jackd2 xvfb xauth
  desktop-file-utils lintian
  # Driving a host's window in the GUI tests: input, window sizes, screenshots, and reading the
  # standalone app's messages from them.
  xdotool x11-utils imagemagick tesseract-ocr
  # Real DAWs for the session tests (Ardour; Audacity, which hosts the LV2), and other plug-ins
  # commonly installed on Linux audio machines: the tests must hold with them present and never
  # read them.
  ardour audacity dragonfly-reverb-lv2 lsp-plugins-lv2
  # The Audacity test's own namespaces: its loopback interface, and finding Audacity's process.
  iproute2 procps
)

windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64
  dpkg-dev xvfb xauth
)

packages=("${user_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  --windows) packages+=("${windows_packages[@]}") ;;
  *)
    echo "usage: tools/dependencies.sh [--tests | --windows]" >&2
    exit 2
    ;;
esac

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
