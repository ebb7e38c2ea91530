#!/usr/bin/env bash
# Runs the benchmarks inside a network namespace of their own and prints their figures.
# Usage: bench/run.sh [MEGABYTES] [IDLE_SECONDS]
#        bench/run.sh load [SECONDS] [BYTES_PER_SECOND]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netns_lib.sh"
enter_private_netns "$@"
if [ "${1:-}" = load ]; then
    "$root/build/terminal_bench" "$root/build/vxnl48-devsim" load "${2:-60}" "${3:-1000000}"
else
    "$root/build/terminal_bench" "$root/build/vxnl48-devsim" "${1:-20}" "${2:-10}"
fi
