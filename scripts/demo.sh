#!/usr/bin/env bash
# The program against simulated devices, with no hardware: a network namespace of its
# own with two links, a simulated device behind each. Nothing leaves the namespace.
# Usage: demo.sh [--headless]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netns_lib.sh"
enter_private_netns "$@"
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf "$work"' EXIT
vxnl48=$root/build/vxnl48 devsim=$root/build/vxnl48-devsim

add_peer 1 192.0.2.1 192.0.2.10
in_background "$work/dev1.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:5E:00:00:01
add_peer 2 198.51.100.1 198.51.100.20
in_background "$work/dev2.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:5E:00:00:02 --kind 2
wait_for_line "$work/dev1.log" listening
wait_for_line "$work/dev2.log" listening

echo "simulated devices: 192.0.2.10 and 198.51.100.20; searching (about 2 s per address)..."
"$vxnl48" --search
