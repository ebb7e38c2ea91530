#!/usr/bin/env bash
# Builds the Windows programs into build-win/ with MinGW-w64: build-win/vxnl48-cli.exe
# (the search, the links and the port list as a console program) and the tests that run
# under Wine. The executables stand alone. Installs what is missing first.
#   build-windows.sh              everything, tests included
#   build-windows.sh TARGET...    only those targets (and what they need)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The toolchain is given once, when the build folder is made: CMake keeps it, and says
# so of every later mention.
toolchain=()
[ -f build-win/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-win -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DVX_DEVSIM="$PWD/build/vxnl48-devsim" \
    >/dev/null
cmake --build build-win ${1:+--target "$@"}
