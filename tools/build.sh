#!/usr/bin/env bash
# Configures and builds everything into build/ (Release). Extra arguments go to CMake's configure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are cached as relative ones, so the sanitizer and cross builds in other
# folders reuse the framework objects compiled here.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
# The framework's juce_core expands __DATE__ and __TIME__ (in Time::getCompilationDate, which
# nothing here calls): with the compiler's clock they differ in every build, and ccache could never
# reuse that object, the longest compile of a build. A fixed date makes it reusable.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "$build" -j "$(nproc)"
