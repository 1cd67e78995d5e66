#!/usr/bin/env bash
# Builds the concurrency tests twice more, with the thread sanitizer and with the address and
# undefined-behaviour sanitizers, and runs them: races and memory errors on the plug-in's side of
# a host's threads stop the run. Uses the impulse responses and artwork of the main build (run
# tools/build.sh first), so only the plug-in and the test program are compiled again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}

if [ ! -d "$build/generated/ir" ]; then
  echo "No generated files in $build/generated: run tools/build.sh first" >&2
  exit 1
fi

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/concurrency/thread-sanitizer.supp"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

for sanitizer in thread address,undefined; do
  dir="$build/sanitize-${sanitizer%%,*}"
  echo "== $sanitizer sanitizer: building in $dir"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCORVANE_SANITIZE="$sanitizer" -DCORVANE_BUILD_BENCH=OFF \
    -DCORVANE_PREBUILT_GENERATED_DIR="$build/generated" >/dev/null
  cmake --build "$dir" --target corvane_concurrency_tests -j "$(nproc)"
  mkdir -p "$dir/home"
  echo "== $sanitizer sanitizer: running the concurrency tests"
  HOME="$dir/home" xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$dir/tests/concurrency/corvane_concurrency_tests"
done
