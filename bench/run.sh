#!/usr/bin/env bash
# Runs the benchmarks inside a network namespace of their own and prints their figures.
# Usage: bench/run.sh [MEGABYTES] [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netns_lib.sh"
enter_private_netns "$@"
"$root/build/terminal_bench" "$root/build/vxnl48-devsim" "${1:-20}" "${2:-10}"
