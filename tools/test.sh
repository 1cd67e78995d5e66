#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test (GUI tests on a virtual
# X display). Every stage runs even when an earlier one failed, so one run shows every problem;
# a table of the stages with their results and times ends the output, and the exit status is
# non-zero when any stage failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")

names=()
results=()
seconds=()
failed=0

# stage <name> <command...>: runs the command, records its result and time.
stage() {
  local name=$1
  shift
  echo
  echo "======== $name"
  local start=$SECONDS
  "$@"
  local status=$?
  names+=("$name")
  seconds+=($((SECONDS - start)))
  if [ "$status" -eq 0 ]; then
    results+=("passed")
  else
    results+=("FAILED ($status)")
    failed=1
  fi
}

native_tests() {
  cd "$build" && "${xvfb[@]}" ctest --output-on-failure -j "$(nproc)" --timeout 900 -LE ardour
}

# The Ardour session test drives a whole DAW; it runs alone so its timing bounds are not shared.
ardour_tests() {
  cd "$build" && ctest --output-on-failure --no-tests=error -L ardour
}

# The test tools come on top of what the user's install needs (tools/install.sh installs only that).
stage "dependencies" "$top/tools/dependencies.sh" --tests
stage "formatting (.clang-format)" "$top/tools/check-format.sh"
# The release preset builds the tests and benchmarks too, also in a build folder the user's install
# configured without them.
stage "native build" "$top/tools/build.sh"
stage "native tests (ctest)" native_tests
stage "Ardour session (ctest -L ardour)" ardour_tests
# The Windows VST3 module: cross-built with MinGW-w64 and tested under Wine against the build above.
stage "Windows build and Wine test" env CORVANE_BUILD_DIR="$build" "$top/tools/windows/test.sh"
stage "sanitizers" env CORVANE_BUILD_DIR="$build" "$top/tools/sanitize.sh"
stage "fuzzing" env CORVANE_BUILD_DIR="$build" "$top/tools/fuzz.sh"

echo
printf '%-36s  %-28s  %8s\n' "stage" "result" "time"
printf '%-36s  %-28s  %8s\n' "------------------------------------" "----------------------------" "--------"
total=0
for i in "${!names[@]}"; do
  printf '%-36s  %-28s  %6d s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}"
  total=$((total + seconds[i]))
done
printf '%-36s  %-28s  %6d s\n' "total" "$([ "$failed" -eq 0 ] && echo passed || echo FAILED)" "$total"
exit "$failed"
