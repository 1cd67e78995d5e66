#!/usr/bin/env bash
# Installs what the Windows build and its test need on Debian 12 (see tools/dependencies.sh --windows).
set -euo pipefail
exec "$(dirname "$0")/../dependencies.sh" --windows
