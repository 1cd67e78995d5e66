#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]. The Wine prefix
# PREFIX (a folder of the build) is created on first use, without Mono or Gecko, and Wine's own
# messages are silenced. CTest runs the Windows tests and their discovery through this script.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine is needed; without these overrides Wine offers to install them.
export WINEDLLOVERRIDES="mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)

mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
} 9>"$prefix.lock"

# Wine starts its server and system processes from the first program that needs them, and they
# inherit that program's output. Through a file, they cannot hold the caller's pipe open (CTest
# would wait for them until Wine shuts down); the output is passed on when the program ends.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
"$wine" "$@" </dev/null >"$output" 2>"$errors" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
