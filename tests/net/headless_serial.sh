#!/usr/bin/env bash
# `vxnl48 --serial` against a simulated device on a pseudo-terminal that a private /dev
# shows as ttyVX0: an exchange, a device side that vanishes while standard input is still
# open, entries of /dev that are not character devices, and DTR and RTS set on a port that
# has them (PRELOAD plays the modem lines a pseudo-terminal lacks).
# Usage: headless_serial.sh VXNL48 DEVSIM PRELOAD
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
VX_WITH_MOUNTNS=1 enter_private_netns "$@"
vxnl48=$1 devsim=$2 preload=$3
work=$(mktemp -d)
trap 'cleanup_netns; umount /sys/class/tty 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
add_demo_serial_port "$work" "$devsim"
device=${BACKGROUND_PIDS##* }

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }

# Standard input's end: what was sent goes out, the echo comes back, status 0.
status=0
printf 'hello over the line' | timeout 10 "$vxnl48" --serial ttyVX0 > "$work/out" 2> "$work/err" || status=$?
check "$status" 0 "exit status of an exchange"
check "$(cat "$work/out")" "hello over the line" "the echo"

# The line given on the command line: the exchange goes the same way.
status=0
printf 'on a line of its own' | timeout 10 "$vxnl48" --serial ttyVX0 --baud 250000 --flow rtscts --framing 8N2 \
    > "$work/out" 2> "$work/err" || status=$?
check "$status" 0 "exit status of an exchange at 250000 8N2 RTS/CTS"
check "$(cat "$work/out")" "on a line of its own" "the echo at 250000 8N2 RTS/CTS"
# Line options that cannot be: a usage error, and the port is not opened.
for options in "--baud 0" "--baud fast" "--framing 8N3" "--framing 5N2" "--flow dsrdtr" "--baud" \
               "--baud 9600 --baud 19200" "--parity even" "--dtr maybe" "--rts" "--dtr on --dtr off" \
               "--rts on --flow rtscts"; do
    status=0
    # shellcheck disable=SC2086
    timeout 10 "$vxnl48" --serial ttyVX0 $options < /dev/null > /dev/null 2> "$work/err" || status=$?
    check "$status" 2 "exit status for --serial ttyVX0 $options"
done
# A line the port cannot hold (a pseudo-terminal keeps 8 data bits): the port's setup
# message, status 1.
status=0
timeout 10 "$vxnl48" --serial ttyVX0 --framing 7E1 < /dev/null > /dev/null 2> "$work/err" || status=$?
check "$status" 1 "exit status for a framing the port refuses"
check "$(cat "$work/err")" "COMポートの設定に失敗しました。" "message for a framing the port refuses"

# DTR or RTS asked of a port without modem lines (a pseudo-terminal has none): said, status 1.
for options in "--dtr on" "--rts off"; do
    status=0
    # shellcheck disable=SC2086
    timeout 10 "$vxnl48" --serial ttyVX0 $options < /dev/null > /dev/null 2> "$work/err" || status=$?
    check "$status" 1 "exit status for $options on a port without modem lines"
    check "$(cat "$work/err")" "制御線 (DTR/RTS) を設定できませんでした。" "message for $options"
done

# DTR and RTS on a port that has them: RTS dropped as the port opens (unless the flow
# control drives it), then each output as asked; the exchange goes on as before.
# A sanitizer's runtime need not come first among the libraries for the preload.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
while IFS='|' read -r options want; do
    status=0
    rm -f "$work/modem.log"
    # shellcheck disable=SC2086
    printf 'lines %s' "$options" | LD_PRELOAD=$preload VX_MODEM_LOG=$work/modem.log \
        timeout 10 "$vxnl48" --serial ttyVX0 $options > "$work/out" 2> "$work/err" || status=$?
    check "$status" 0 "exit status for $options on a port with modem lines"
    check "$(cat "$work/out")" "lines $options" "the echo with $options"
    check "$(paste -sd, "$work/modem.log" 2>/dev/null)" "$want" "the outputs set for [$options]"
done <<'CASES'
|RTS off
--dtr on|RTS off,DTR on
--dtr off --rts on|RTS off,DTR off,RTS on
--rts off --dtr on --baud 9600|RTS off,DTR on,RTS off
--flow rtscts --dtr off|DTR off
CASES

# The device side vanishes while standard input stays open (a FIFO this shell holds open
# both ways): the bridge says so within a second and ends with status 1.
mkfifo "$work/stdin"
exec 3<> "$work/stdin"
timeout 10 "$vxnl48" --serial ttyVX0 <&3 > "$work/out" 2> "$work/err" & bridge=$!
sleep 0.5
kill "$device"; wait "$device" 2>/dev/null || true
start=$(date +%s%N)
status=0
wait "$bridge" || status=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the bridge ended $ms ms after the device side vanished"
check "$status" 1 "exit status after the device side vanished"
check "$(cat "$work/err")" "データの受信に失敗しました。" "message after the device side vanished"
check "$(( ms < 1000 ))" 1 "the bridge noticed within a second"

# Entries that are not character devices are never opened: a process waiting to read a
# FIFO is not released, and the message is the one for a port that cannot be opened.
mkfifo /dev/ttyFIFO
echo data > /dev/ttyFILE
timeout 10 cat /dev/ttyFIFO > "$work/fifo-read" & reader=$!
for name in ttyFIFO ttyFILE; do
    status=0
    timeout 10 "$vxnl48" --serial "$name" < /dev/null > "$work/out" 2> "$work/err" || status=$?
    check "$status" 1 "exit status for $name"
    check "$(cat "$work/err")" "COMポートのオープンに失敗しました。
原因: シリアルポートではありません。" "message for $name"
done
sleep 0.2
kill -0 "$reader" 2>/dev/null || { echo "FAIL: the FIFO's reader was released"; fail=1; }
exec 4<> /dev/ttyFIFO  # releases the reader, if it still waits
exec 4>&-
wait "$reader" || true
check "$(cat /dev/ttyFILE)" "data" "the file's content"
rm -f /dev/ttyFIFO /dev/ttyFILE

[ $fail = 0 ] && echo "headless serial: ok"
exit $fail
