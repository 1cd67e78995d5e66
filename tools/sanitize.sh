#!/usr/bin/env bash
# Builds the tests again under the sanitizers and runs them:
#  - address + undefined behaviour: the whole unit suite (corvane_tests) and the concurrency tests;
#  - thread: the concurrency tests.
# Memory errors, undefined behaviour and races on the plug-in's side stop the run. Uses the impulse
# responses and artwork of the main build (run tools/build.sh first), and the framework's objects
# come from the compiler cache, so only the project's own sources are compiled again, at -O1 (the
# sanitizers' reports stay exact, and the compiler takes a third of the time it takes at -O3). The
# unit suite runs in shards side by side, one per processor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}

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

# with_own_display <command...>: runs the command on a virtual display of its own. The server picks
# a free display number itself, so that several can start at once.
with_own_display() {
  local number_file server status=0
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  DISPLAY=":$(cat "$number_file")" "$@" || status=$?
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -f "$number_file"
  return "$status"
}

# run_in_shards <dir> <gtest program>: the program's tests split into two shards per processor,
# run side by side one per processor, each on a display and in a home of its own (editor tests
# need the keyboard focus of their display); more shards than processors even out the few long
# tests. The shards' output follows in order; any shard failing fails the run.
run_in_shards() {
  local dir=$1 program=$2 shards i running=0 status=0
  shards=$((2 * $(nproc)))
  local pids=()
  for ((i = 0; i < shards; i++)); do
    if [ "$running" -ge "$(nproc)" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    mkdir -p "$dir/home-$i"
    HOME="$dir/home-$i" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
      with_own_display "$program" >"$dir/shard-$i.log" 2>&1 &
    pids+=($!)
    running=$((running + 1))
  done
  for ((i = 0; i < shards; i++)); do
    wait "${pids[$i]}" || status=1
  done
  for ((i = 0; i < shards; i++)); do
    echo "-- shard $((i + 1)) of $shards"
    cat "$dir/shard-$i.log"
  done
  return "$status"
}

for sanitizer in address,undefined thread; do
  dir="$build/sanitize-${sanitizer%%,*}"
  targets=(corvane_concurrency_tests)
  [ "$sanitizer" = thread ] || targets+=(corvane_tests)
  start=$(date +%s)
  echo "== $sanitizer sanitizer: building ${targets[*]} in $dir"
  (cd "$top" && cmake --preset "sanitize-${sanitizer%%,*}" -B "$dir" \
    -DCORVANE_PREBUILT_GENERATED_DIR="$build/generated" >/dev/null)
  cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"
  built=$(date +%s)
  if [ "$sanitizer" != thread ]; then
    echo "== $sanitizer sanitizer: running the unit tests in shards, $(nproc) at a time"
    run_in_shards "$dir" "$dir/tests/corvane_tests"
  fi
  echo "== $sanitizer sanitizer: running the concurrency tests"
  run_on_display "$dir" "$dir/tests/concurrency/corvane_concurrency_tests"
  echo "== $sanitizer sanitizer: built in $((built - start)) s, ran in $(($(date +%s) - built)) s"
done
