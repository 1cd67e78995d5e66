#!/usr/bin/env bash
# The sources follow the project's .clang-format: lists every file that does not and fails if any.
# Fix with: clang-format -i <file>.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files follow .clang-format"
