#!/usr/bin/env bash
# Builds the Windows VST3 module, Corvane.vst3/Contents/x86_64-win/Corvane.vst3, with MinGW-w64
# into build-win/ (CORVANE_WINDOWS_BUILD_DIR), and the Windows host test beside it. Extra
# arguments go to CMake's configure.
#
# The impulse responses and artwork come from a native build's generated/ folder, and the host
# test compares with that build's corvane-render (CORVANE_BUILD_DIR, default build/); without one,
# the native build is made first (tools/build.sh). libpng and libjpeg are built for MinGW from
# Debian's sources at the first configure.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${CORVANE_WINDOWS_BUILD_DIR:-$top/build-win}
native=${CORVANE_BUILD_DIR:-$top/build}

"$top/tools/windows/dependencies.sh"
if [ ! -d "$native/generated/ir" ] || [ ! -d "$native/generated/images" ] ||
   [ ! -x "$native/tools/render/corvane-render_artefacts/Release/corvane-render" ]; then
  echo "No native build in $native: building it first"
  "$top/tools/dependencies.sh"
  CORVANE_BUILD_DIR=$native "$top/tools/build.sh"
fi

(cd "$top" && cmake --preset windows -B "$build" \
  -DCORVANE_PREBUILT_GENERATED_DIR="$native/generated" -DCORVANE_NATIVE_BUILD_DIR="$native" "$@")

targets=(corvane_plugin_VST3)
prefix_ready=""
if grep -q '^CORVANE_BUILD_WINDOWS_HOST_TEST:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(corvane_windows_host_tests)
  # The test program is listed under Wine right after its link, and a new Wine prefix takes
  # Wine a while to set up, mostly waiting: made alongside the compilation, it is ready by then.
  "$top/tools/windows/wine-run.sh" "$build/wine-prefix" cmd /c exit >/dev/null 2>&1 &
  prefix_ready=$!
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"
[ -z "$prefix_ready" ] || wait "$prefix_ready" || true
