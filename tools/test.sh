#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test (GUI tests on a virtual
# X display).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}

"$top/tools/dependencies.sh"
"$top/tools/build.sh"
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)" --timeout 900

# The Windows VST3 module: cross-built with MinGW-w64 and tested under Wine against the build above.
CORVANE_BUILD_DIR="$build" "$top/tools/windows/test.sh"

# The concurrency tests again, under the thread and the address + undefined-behaviour sanitizers.
"$top/tools/sanitize.sh"
