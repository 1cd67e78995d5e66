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

exec "$wine" "$@"
