#!/usr/bin/env bash
# `vxnl48 --tcp` against a simulated device behind a veth link: every byte, zero bytes
# included, goes out and comes back exactly; an address that cannot be a device is
# refused; a trace, when asked for, says how each bridge went. Usage: headless_tcp.sh
# VXNL48 DEVSIM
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

# Standard output that takes no more: a full disk, and a pipe whose reader has gone. Each
# ends the bridge with a message and status 1, never silently nor by a signal.
status=0
"$vxnl48" --tcp 192.0.2.2 < "$work/in" > /dev/full 2> "$work/err" || status=$?
check "$status" 1 "exit status with standard output on a full disk"
check "$(cat "$work/err")" "標準出力に書き込めませんでした。" "message with standard output on a full disk"
{ status=0; "$vxnl48" --tcp 192.0.2.2 < "$work/in" 2> "$work/err" || status=$?; echo $status > "$work/status"; } |
    head -c 10 > /dev/null
check "$(cat "$work/status")" 1 "exit status with a pipe whose reader has gone"
check "$(cat "$work/err")" "標準出力に書き込めませんでした。" "message with a pipe whose reader has gone"

# A device that reads slowly and talks meanwhile gets everything: standard input's end
# only half-closes the connection, and the bridge copies the device's lines until the
# device ends its side.
add_peer 2 198.51.100.1 198.51.100.2
slow=$PEER_PID
in_background "$work/slow.log" in_peer "$slow" "$devsim" --udp-port 5098 --tcp slow:40000:700
wait_for_line "$work/slow.log" "listening tcp"
head -c 100000 /dev/zero | tr '\0' x > "$work/in"
status=0
timeout 20 "$vxnl48" --tcp 198.51.100.2 < "$work/in" > "$work/out" 2> "$work/err" || status=$?
check "$status" 0 "exit status towards a device that reads slowly"
check "$(tail -n 1 "$work/out")" "total 100000" "the slow device's last line"
check "$(grep -c 'slow reader total 100000' "$work/slow.log")" 1 "bytes the slow device read"
check "$(cat "$work/err")" "" "standard error towards a device that reads slowly"

# A device that resets the connection, and one that ends it in order, while standard
# input is still open (a FIFO this shell holds open both ways).
mkfifo "$work/stdin"
exec 3<> "$work/stdin"
for mode in reset:300 close:300; do
    previous=${BACKGROUND_PIDS##* }
    kill "$previous"
    wait "$previous" 2>/dev/null || true   # it no longer holds port 5000
    in_background "$work/dev-$mode.log" in_peer "$slow" "$devsim" --udp-port 5098 --tcp "$mode"
    wait_for_line "$work/dev-$mode.log" "listening tcp"
    status=0
    VX_TRACE="$work/trace-$mode" timeout 10 "$vxnl48" --tcp 198.51.100.2 <&3 > "$work/out" 2> "$work/err" ||
        status=$?
    trace=$(cut -c25- "$work/trace-$mode")  # without the times
    check "$(grep -c '^link      TCP 198.51.100.2:5000: open$' <<< "$trace")" 1 "the trace of the open ($mode)"
    if [ $mode = reset:300 ]; then
        check "$status" 1 "exit status after a reset"
        check "$(cat "$work/err")" "データの受信に失敗しました。" "message after a reset"
        check "$(grep -c '^link      TCP: the receive failed$' <<< "$trace")" 1 "the trace of a reset"
    else
        check "$status" 0 "exit status after the device ended the connection"
        check "$(cat "$work/err")" "" "message after the device ended the connection"
        check "$(grep -c '^link      TCP: the device ended the connection$' <<< "$trace")" 1 "the trace of the end"
    fi
done
exec 3>&-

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
