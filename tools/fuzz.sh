#!/usr/bin/env bash
# Coverage-guided fuzzing of the readers of outside input: builds the libFuzzer programs with
# clang (-fsanitize=fuzzer,address,undefined) in build/fuzz, runs each for a bounded time from the
# seeds in tests/fuzz/corpus (and the factory presets), one per processor with a fixed random seed,
# then replays every kept regression input. An input that crashes, stays slow over a second each
# time it is timed again alone (a hang at 10 s), or breaks a reader's rule stops the run; it is kept
# in build/fuzz/artifacts, and the log shows the report, the input in hex and the commands that
# replay it. Once fixed, the input belongs in tests/fuzz/regressions/<reader>/, which ctest replays.
#
#   CORVANE_FUZZ_SECONDS  seconds per reader (default 60)
#   CORVANE_FUZZ_SEED     libFuzzer seed for every reader (default: a fixed one per reader)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
dir="$build/fuzz"
seconds=${CORVANE_FUZZ_SECONDS:-60}

if [ ! -d "$build/generated/ir" ]; then
  echo "No generated files in $build/generated: run tools/build.sh first" >&2
  exit 1
fi

start=$(date +%s)
echo "== fuzz: building the libFuzzer programs with clang in $dir"
(cd "$top" && cmake --preset fuzz -B "$dir" -DCORVANE_PREBUILT_GENERATED_DIR="$build/generated" >/dev/null)
readers=(state preset settings)
cmake --build "$dir" --target "${readers[@]/#/corvane_fuzz_}" -j "$(nproc)"
echo "== fuzz: built in $(($(date +%s) - start)) s"

export ASAN_OPTIONS="halt_on_error=1 detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
export HOME="$dir/home"
rm -rf "$dir/artifacts"
mkdir -p "$HOME" "$dir/artifacts"

seeds_state=("$top/tests/fuzz/corpus/state")
seeds_preset=("$top/tests/fuzz/corpus/preset" "$top/presets/factory")
seeds_settings=("$top/tests/fuzz/corpus/settings")
declare -A random_seed=([state]=1 [preset]=2 [settings]=3)

program_of() { echo "$dir/tests/fuzz/corvane_fuzz_$1"; }
seed_of() { echo "${CORVANE_FUZZ_SEED:-${random_seed[$1]}}"; }

# fuzz <reader>: one bounded run into <reader>.log; the status is libFuzzer's.
fuzz() {
  local reader=$1
  local corpus="$dir/corpus/$reader"
  local seeds="seeds_${reader}[@]"
  # The first folder collects what the run finds; the seeds in the repository stay untouched.
  rm -rf "$corpus"
  mkdir -p "$corpus"
  "$(program_of "$reader")" -seed="$(seed_of "$reader")" -max_total_time="$seconds" -timeout=10 \
    -report_slow_units=1 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$reader-" "$corpus" "${!seeds}" >"$dir/$reader.log" 2>&1
}

# slow_every_time <reader> <input>: true when the input takes over a second in each of three runs
# of its own.
slow_every_time() {
  local attempt
  for attempt in 1 2 3; do
    if "$(program_of "$1")" -timeout=1 -runs=1 "$2" >"$dir/$1-retimed.log" 2>&1; then
      return 1
    fi
  done
  return 0
}

# Everything needed to see and repeat a failure, from the log and the input libFuzzer kept.
report() {
  local reader=$1 status=$2
  local log="$dir/$reader.log"
  local seeds="seeds_${reader}[@]"
  echo
  echo "== fuzz: $reader FAILED (libFuzzer exit status $status); the report from $log:"
  # From the first report line to the end of libFuzzer's account of the input.
  awk '/^==[0-9]+==|^ALARM:|^Slowest unit|ERROR: libFuzzer|runtime error:|^SUMMARY:|^MS: |Test unit written|^stat::/ { on = 1 }
       on' "$log" | head -n 250
  if ! grep -qE "^==[0-9]+==|ERROR: libFuzzer|runtime error:" "$log"; then
    echo "-- (no report found; the end of the log:)"
    tail -n 60 "$log"
  fi
  local executed
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  for input in "$dir/artifacts/$reader-"*; do
    [ -e "$input" ] || continue
    echo
    echo "-- input $(basename "$input"), $(stat -c %s "$input") bytes, in hex (xxd -r -p turns it back into the file):"
    od -An -v -tx1 "$input" | tr -d ' \n' | fold -w 128
    echo
    echo "-- to replay it:      $(program_of "$reader") <file>"
    echo "   or in any build:   tests/fuzz/corvane_fuzz_regressions $reader <folder holding the file>"
  done
  echo "-- to repeat the run, into an empty folder:"
  echo "   $(program_of "$reader") -seed=$(seed_of "$reader") -runs=${executed:-<executions>} -timeout=10" \
    "-report_slow_units=1 -rss_limit_mb=4096 <empty folder> ${!seeds}"
}

# A summary line of a finished run: executions, speed, coverage and corpus.
summary() {
  local log="$dir/$1.log"
  local done_line executed
  done_line=$(grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 || true)
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-9s seed %-5s %9s executions  %s\n' "$1" "$(seed_of "$1")" "${executed:-?}" \
    "$(echo "$done_line" | grep -oE "cov: [0-9]+ ft: [0-9]+ corp: [^ ]+|exec/s: [0-9]+" | tr '\n' ' ')"
}

echo "== fuzz: ${readers[*]} for $seconds s each, $(nproc) at a time"
fuzz_start=$(date +%s)
declare -A pid status
running=0
for reader in "${readers[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$reader" &
  pid[$reader]=$!
  running=$((running + 1))
done
for reader in "${readers[@]}"; do
  status[$reader]=0
  wait "${pid[$reader]}" || status[$reader]=$?
done
echo "== fuzz: ran in $(($(date +%s) - fuzz_start)) s"

failed=0
for reader in "${readers[@]}"; do
  summary "$reader"
  for input in "$dir/artifacts/$reader-slow-unit-"*; do
    [ -e "$input" ] || continue
    if slow_every_time "$reader" "$input"; then
      echo "fuzz: $(basename "$input") takes over a second every time" >&2
      cat "$dir/$reader-retimed.log" >&2
    else
      echo "   $(basename "$input") took over a second once, but not when timed again alone (a busy machine)"
      mkdir -p "$dir/slow-once"
      mv "$input" "$dir/slow-once/"
    fi
  done
  # libFuzzer keeps every input that failed; a report without one (or the reverse) still fails.
  artefacts=("$dir/artifacts/$reader-"*)
  if [ "${status[$reader]}" -ne 0 ] || [ -e "${artefacts[0]}" ] ||
     grep -qE "ERROR: (libFuzzer|AddressSanitizer)|runtime error:" "$dir/$reader.log"; then
    report "$reader" "${status[$reader]}"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1

for reader in "${readers[@]}"; do
  regressions=("$top/tests/fuzz/regressions/$reader"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== fuzz: replaying ${#regressions[@]} regression inputs of $reader"
    "$(program_of "$reader")" -timeout=1 -runs=1 "${regressions[@]}" >"$dir/$reader-regressions.log" 2>&1 ||
      { cat "$dir/$reader-regressions.log" >&2; exit 1; }
  fi
done
echo "== fuzz: finished in $(($(date +%s) - start)) s"
