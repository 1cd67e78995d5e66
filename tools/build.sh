#!/usr/bin/env bash
# Configures and builds into build/ (CORVANE_BUILD_DIR) with a preset of CMakePresets.json:
# "release" (default: everything, tests and benchmarks too) or "user" (CORVANE_PRESET=user: only
# what a user installs). Extra arguments go to CMake's configure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
cd "$top"
cmake --preset "${CORVANE_PRESET:-release}" -B "$build" "$@"
cmake --build "$build" -j "$(nproc)"
