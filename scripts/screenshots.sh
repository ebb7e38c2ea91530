#!/usr/bin/env bash
# Pictures of the windows (password prompt, search progress, main window) rendered by the
# real X11 platform under Xvfb, against simulated devices in a private network namespace.
# Usage: screenshots.sh [OUTDIR]   (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/screenshots}" && cd "${1:-$root/build/screenshots}" && pwd)
. "$root/scripts/netns_lib.sh"
enter_private_netns "$@"
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf "$work"' EXIT
start_demo_devices "$work" "$root/build/vxnl48-devsim"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$root/build/vxnl48-screenshots" "$out"
