#!/usr/bin/env bash
# Two real copies of the program: a second start under the same executable name ends at
# once and leaves the first running; a copy under another name runs beside it.
# Usage: single_instance.sh VXNL48
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
enter_private_netns "$@"   # the program searches when it opens
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf --one-file-system "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/a" "$work/b"
cp "$1" "$work/a/vxnl48"
cp "$1" "$work/b/vxnl48"      # the same name in another folder is the same program
cp "$1" "$work/a/vxnl48-other"

in_background "$work/first.log" "$work/a/vxnl48"
first=${BACKGROUND_PIDS##* }
sleep 1
kill -0 "$first"

start=$(date +%s%N)
status=0
timeout 10 "$work/b/vxnl48" > "$work/second.log" 2>&1 || status=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second start ended with status $status after $ms ms"
[ "$status" = 0 ] || { echo "FAIL: second start status $status"; exit 1; }
if grep -qv XDG_RUNTIME_DIR "$work/second.log"; then
    echo "FAIL: second start printed:"; cat "$work/second.log"; exit 1
fi
kill -0 "$first" || { echo "FAIL: the first copy ended"; exit 1; }

# A second and a third start at once, while the first is busy with its search.
timeout 10 "$work/b/vxnl48" > "$work/third.log" 2>&1 & third=$!
timeout 10 "$work/a/vxnl48" > "$work/fourth.log" 2>&1 & fourth=$!
wait "$third" || { echo "FAIL: a concurrent start did not end cleanly"; exit 1; }
wait "$fourth" || { echo "FAIL: a concurrent start did not end cleanly"; exit 1; }
kill -0 "$first" || { echo "FAIL: the first copy ended"; exit 1; }

in_background "$work/other.log" "$work/a/vxnl48-other"
other=${BACKGROUND_PIDS##* }
sleep 1
kill -0 "$other" || { echo "FAIL: a copy under another name did not run"; exit 1; }
echo "single instance: ok"
