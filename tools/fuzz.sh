#!/usr/bin/env bash
# Coverage-guided fuzzing of the readers of outside input: builds the libFuzzer programs with
# clang (-fsanitize=fuzzer,address,undefined) in their own folder, runs each for a bounded time
# from the seed corpus in tests/fuzz/corpus (and the factory presets), then replays every kept
# regression input through them. An input that crashes, hangs (over 1 s) or breaks a reader's rule
# stops the run; libFuzzer writes it to build/fuzz/artifacts, and it belongs, once fixed, in
# tests/fuzz/regressions/<reader>/ so that ctest replays it in every build.
#
#   CORVANE_FUZZ_SECONDS  seconds per reader (default 60)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
dir="$build/fuzz"
seconds=${CORVANE_FUZZ_SECONDS:-60}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}

if [ ! -d "$build/generated/ir" ]; then
  echo "No generated files in $build/generated: run tools/build.sh first" >&2
  exit 1
fi

start=$(date +%s)
echo "== fuzz: building the libFuzzer programs with clang in $dir"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=fuzzer-no-link,address,undefined -DCORVANE_BUILD_BENCH=OFF \
  -DCORVANE_PREBUILT_GENERATED_DIR="$build/generated" >/dev/null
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

for reader in "${readers[@]}"; do
  program="$dir/tests/fuzz/corvane_fuzz_$reader"
  corpus="$dir/corpus/$reader"
  seeds="seeds_${reader}[@]"
  mkdir -p "$corpus"
  echo "== fuzz: $reader for $seconds s"
  # The first folder collects what the run finds; the seeds in the repository stay untouched.
  "$program" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$reader-" "$corpus" "${!seeds}" 2>&1 | tee "$dir/$reader.log" |
    grep -E "^#[0-9]+ +(INITED|DONE)|^stat::|ERROR|SUMMARY|Test unit written" || true
  if grep -qE "ERROR: libFuzzer|ERROR: AddressSanitizer|runtime error|Test unit written" "$dir/$reader.log"; then
    echo "fuzz: $reader failed; see $dir/$reader.log and $dir/artifacts" >&2
    exit 1
  fi
  regressions=("$top/tests/fuzz/regressions/$reader"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== fuzz: replaying ${#regressions[@]} regression inputs of $reader"
    "$program" -timeout=1 -runs=1 "${regressions[@]}" >"$dir/$reader-regressions.log" 2>&1 ||
      { cat "$dir/$reader-regressions.log" >&2; exit 1; }
  fi
done
echo "== fuzz: finished in $(($(date +%s) - start)) s"
