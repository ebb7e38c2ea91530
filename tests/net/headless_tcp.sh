#!/usr/bin/env bash
# `vxnl48 --tcp` against a simulated device behind a veth link: every byte, zero bytes
# included, goes out and comes back exactly; an address that cannot be a device is
# refused. Usage: headless_tcp.sh VXNL48 DEVSIM
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
enter_private_netns "$@"
vxnl48=$1 devsim=$2
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf --one-file-system "$work"' EXIT

add_peer 1 192.0.2.1 192.0.2.2
in_background "$work/dev.log" in_peer "$PEER_PID" "$devsim" --tcp echo
wait_for_line "$work/dev.log" "listening tcp"

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }

head -c 1000000 /dev/urandom > "$work/in"
status=0
"$vxnl48" --tcp 192.0.2.2 < "$work/in" > "$work/out" || status=$?
check "$status" 0 "exit status of a bridge of random bytes"
check "$(stat -c %s "$work/out")" 1000000 "bytes that came back"
cmp -s "$work/in" "$work/out" || { echo "FAIL: the bytes that came back differ"; fail=1; }

# Forms that reach this PC's own port rather than a device, and a reply without an address.
in_background "$work/self.log" "$devsim" --udp-port 5097 --tcp echo
wait_for_line "$work/self.log" "listening tcp"
for address in 0.0.0.0 127.1 0177.0.0.1 0x7f000001 2130706433 224.0.0.1; do
    status=0
    echo hi | "$vxnl48" --tcp "$address" > "$work/out" 2> "$work/err" || status=$?
    check "$status" 1 "exit status for $address"
    check "$(cat "$work/err")" "接続を開始できませんでした。" "message for $address"
done
check "$(grep -c 'tcp connected' "$work/self.log")" 0 "connections that reached the PC itself"

[ $fail = 0 ] && echo "headless tcp: ok"
exit $fail
