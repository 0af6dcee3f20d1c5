#!/usr/bin/env bash
# Fails when a C++ file of the checkout is not formatted as the tree's .clang-format says.
# With --fix, formats them instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted: run scripts/check-format.sh --fix (or the build's format target)." >&2
  exit 1
fi
