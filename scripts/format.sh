#!/usr/bin/env bash
# Formats the C++ sources as .clang-format says.
#   format.sh           rewrites the files that differ
#   format.sh --check   only names them, and fails if there are any (the test command runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    clang-format-14 --dry-run --Werror "${files[@]}"
else
    clang-format-14 -i "${files[@]}"
fi
