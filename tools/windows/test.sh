#!/usr/bin/env bash
# Builds the Windows module and its host test (tools/windows/build.sh, which also installs what is
# missing and makes the native build it needs) and runs the test under Wine on a virtual display.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${CORVANE_WINDOWS_BUILD_DIR:-$top/build-win}

"$top/tools/windows/build.sh"

# The tests run under Wine through the tool chain's emulator (wine-run.sh), which makes the Wine
# prefix build-win/wine-prefix on first use.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build/tests/windows" --output-on-failure -j "$(nproc)" --timeout 900
