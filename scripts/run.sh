#!/usr/bin/env bash
# Builds the program and runs it against simulated devices.
#   run.sh [--headless]   the Linux program (see demo.sh)
#   run.sh --windows      the Windows program under Wine (see demo-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ "${1:-}" = --windows ]; then
    bash scripts/build-windows.sh
    exec bash scripts/demo-windows.sh
fi
exec bash scripts/demo.sh "$@"
