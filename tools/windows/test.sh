#!/usr/bin/env bash
# Installs what the Windows build needs, builds the Windows module and its host test
# (tools/windows/build.sh) and runs the test under Wine on a virtual display. Needs the native
# build (tools/build.sh) first: its generated files and its corvane-render, whose output the
# Windows module's output is compared with.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${CORVANE_WINDOWS_BUILD_DIR:-$top/build-win}

"$top/tools/windows/dependencies.sh"
"$top/tools/windows/build.sh"

# One Wine server for the whole run instead of one per test process; stopped when the run ends.
export WINEPREFIX=$build/wine-prefix
"$top/tools/windows/wine-run.sh" "$WINEPREFIX" cmd /c exit 0 >/dev/null 2>&1 || true
wineserver --persistent=120 </dev/null >/dev/null 2>&1 &
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT

xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build/tests/windows" --output-on-failure -j "$(nproc)" --timeout 900
