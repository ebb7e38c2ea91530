#!/usr/bin/env bash
# Configures and builds into build/ (the program: build/vxnl48, the simulator:
# build/vxnl48-devsim).
#   build.sh              everything, tests and benchmarks included
#   build.sh TARGET...    only those targets (and what they need)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build ${1:+--target "$@"}
