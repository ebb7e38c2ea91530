#!/usr/bin/env bash
# Builds the program and runs it against simulated devices.
#   run.sh [--headless]   the Linux program (see demo.sh)
#   run.sh --windows      the Windows program under Wine (see demo-windows.sh)
# Each builds only what it runs: the program, the simulator and the picture tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh vxnl48 vxnl48-devsim vxnl48-screenshots
if [ "${1:-}" = --windows ]; then
    bash scripts/build-windows.sh vxnl48 vxnl48-cli vxnl48-screenshots
    exec bash scripts/demo-windows.sh
fi
exec bash scripts/demo.sh "$@"
