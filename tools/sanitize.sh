#!/usr/bin/env bash
# Builds the tests again under the sanitizers and runs them:
#  - address + undefined behaviour: the whole unit suite (corvane_tests) and the concurrency tests;
#  - thread: the concurrency tests.
# Memory errors, undefined behaviour and races on the plug-in's side stop the run. Uses the impulse
# responses and artwork of the main build (run tools/build.sh first), and the framework's objects
# come from the compiler cache, so only the project's own sources are compiled again.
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

run_on_display() {
  local dir=$1
  shift
  mkdir -p "$dir/home"
  HOME="$dir/home" xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}

for sanitizer in address,undefined thread; do
  dir="$build/sanitize-${sanitizer%%,*}"
  targets=(corvane_concurrency_tests)
  [ "$sanitizer" = thread ] || targets+=(corvane_tests)
  start=$(date +%s)
  echo "== $sanitizer sanitizer: building ${targets[*]} in $dir"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCORVANE_SANITIZE="$sanitizer" -DCORVANE_BUILD_BENCH=OFF \
    -DCORVANE_PREBUILT_GENERATED_DIR="$build/generated" >/dev/null
  cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"
  built=$(date +%s)
  if [ "$sanitizer" != thread ]; then
    echo "== $sanitizer sanitizer: running the unit tests"
    run_on_display "$dir" "$dir/tests/corvane_tests"
  fi
  echo "== $sanitizer sanitizer: running the concurrency tests"
  run_on_display "$dir" "$dir/tests/concurrency/corvane_concurrency_tests"
  echo "== $sanitizer sanitizer: built in $((built - start)) s, ran in $(($(date +%s) - built)) s"
done
