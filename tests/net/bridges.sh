#!/usr/bin/env bash
# `vxnl48 --pty`, `--serve` and `--connect` against programs no one here wrote: pyserial
# (its rfc2217:// client and its serial ports), socat and ser2net, through a serial port
# that is a pseudo-terminal with an echoing device behind it (tests/net/pty_device.py,
# modem lines by PRELOAD) and through TCP to a simulated adapter that echoes. Hostile
# telnet clients, a second client, a reader that stops while 50 MB pass, and the statuses
# and messages.
# Usage: bridges.sh VXNL48 DEVSIM PRELOAD
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
VX_WITH_MOUNTNS=1 enter_private_netns "$@"
vxnl48=$1 devsim=$2 preload=$3
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3  # Debian's, with its python3-serial
work=$(mktemp -d)
trap 'cleanup_netns; umount /sys/class/tty 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }
clients() { "$py" "$here/bridge_clients.py" "$@" || fail=1; }
# serve OUT ARGS...: the program serving, its PID in $served once its name is out.
serve() {
    local out=$1; shift
    in_background "$out" "$@"
    served=$!
    wait_for_line "$out" "^[0-9/[]"
}
# stop: SIGTERM ends it in order, with status 0.
stop() {
    local status=0
    kill -TERM "$served"
    wait "$served" || status=$?
    check "$status" 0 "status after SIGTERM ($1)"
}

in_background "$work/device.log" "$py" "$here/pty_device.py" "$work/line"
wait_for_line "$work/device.log" "^pty "
add_demo_serial_port "$work" "$devsim" "$work/device.log"
in_background "$work/sim.log" "$devsim" --udp-port 5098 --tcp echo
sim=$!
wait_for_line "$work/sim.log" "listening tcp"

# RFC 2217 for a serial port: the line, the modem lines and the data, as pyserial sees them.
: > "$work/inputs"
serve "$work/rfc2217.out" env LD_PRELOAD="$preload" VX_MODEM_LOG="$work/modem.log" VX_MODEM_INPUTS="$work/inputs" \
    "$vxnl48" --serial ttyVX0 --serve 2217 --rfc2217
check "$(head -1 "$work/rfc2217.out")" "127.0.0.1:2217" "the name --serve prints"
clients rfc2217-serial 2217 "$work"
stop "--serial --serve --rfc2217"
grep -q "7 8N1 を受け付けませんでした\|を受け付けませんでした" "$work/rfc2217.out" ||
    { echo "FAIL: the refused line was not said: $(cat "$work/rfc2217.out")"; fail=1; }

# A pseudo-terminal for the TCP adapter: ten opens by pyserial, one by socat.
serve "$work/pty.out" "$vxnl48" --tcp 127.0.0.1 --pty
name=$(head -1 "$work/pty.out")
check "$name" "$XDG_RUNTIME_DIR/vxnl48/ttyVX-127.0.0.1" "the pseudo-terminal's name"
clients pty-echo "$name" 10
head -c 200000 /dev/urandom > "$work/in.bin"
timeout 20 socat -u "$name,rawer" "OPEN:$work/back.bin,creat,trunc" & reader=$!
sleep 0.3
timeout 20 socat -u "OPEN:$work/in.bin" "$name,rawer"
for _ in $(seq 100); do [ "$(stat -c %s "$work/back.bin")" -ge 200000 ] && break; sleep 0.05; done
kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null || true
cmp -s "$work/in.bin" "$work/back.bin" || { echo "FAIL: socat's bytes through the pseudo-terminal"; fail=1; }
stop "--tcp --pty"
[ -e "$name" ] && { echo "FAIL: the link $name stayed after the end"; fail=1; }

# A pseudo-terminal for the serial port: stty and pyserial set the port's line.
serve "$work/pty-serial.out" "$vxnl48" --serial ttyVX0 --pty
name=$(head -1 "$work/pty-serial.out")
stty -F "$name" 9600
for _ in $(seq 100); do grep -q "^9600 " "$work/line" && break; sleep 0.01; done
check "$(cut -d' ' -f1 "$work/line")" 9600 "stty's speed at the port"
clients pty-line "$name" "$work"
stop "--serial --pty"

# Hostile clients of an RFC 2217 server for the TCP adapter; its line is the adapter's.
serve "$work/hostile.out" "$vxnl48" --tcp 127.0.0.1 --serve 2218 --rfc2217
clients hostile 2218
stop "--tcp --serve --rfc2217"
grep -q "断りました" "$work/hostile.out" || { echo "FAIL: the second client was not said"; fail=1; }

# A raw server whose client stops reading while 50 MB pass: everyone is held back, the
# memory stays bounded, and every byte arrives once it reads.
# (A sanitizer's runtime keeps freed memory aside: its figure says nothing there.)
serve "$work/raw.out" "$vxnl48" --tcp 127.0.0.1 --serve 2219
sanitized=$(ldd "$vxnl48" | grep -c 'libasan\|libtsan' || true)
clients slow-reader 2219 "$served" "$sanitized"
stop "--tcp --serve"

# A device that goes away and returns: the served link is opened again, each loss and
# return said on standard error, and the client connected meanwhile is served again.
serve "$work/again.out" "$vxnl48" --tcp 127.0.0.1 --serve 2222
again=$served
exec 5<> /dev/tcp/127.0.0.1/2222
printf 'one\n' >&5
read -r -t 5 first <&5 || true
check "$first" "one" "the echo before the device went"
kill "$sim"; wait "$sim" 2>/dev/null || true
wait_for_line "$work/again.out" "接続が切れました"
in_background "$work/sim2.log" "$devsim" --udp-port 5098 --tcp echo
sim=$!
wait_for_line "$work/again.out" "再接続しました"
printf 'two\n' >&5
read -r -t 5 second <&5 || true
check "$second" "two" "the echo after the device came back"
exec 5>&-
served=$again
stop "--tcp --serve across a device that went away"

# IPv6: a server on ::1, reached by --connect [::1]:PORT.
serve "$work/v6.out" "$vxnl48" --tcp 127.0.0.1 --serve 2221 --listen ::1
check "$(head -1 "$work/v6.out")" "[::1]:2221" "the name of a server on ::1"
# (The input stays open a second: the server ends a client whose sending side ended.)
check "$( (printf 'over IPv6'; sleep 1) | timeout 10 "$vxnl48" --connect '[::1]:2221')" "over IPv6" "an echo over IPv6"
stop "--serve --listen ::1"

# ser2net as the RFC 2217 server of the same port, our client between it and a
# pseudo-terminal: stty there sets the port's line through both, and data passes exact.
add_peer 1 10.9.9.1 10.9.9.2  # ser2net's accepter wants an address besides loopback
pty=$(sed -n 's/^pty //p' "$work/device.log")
cat > "$work/ser2net.yaml" <<YAML
connection: &port
  accepter: telnet(rfc2217),tcp,127.0.0.1,3000
  connector: serialdev,$pty,115200n81,local
YAML
in_background "$work/ser2net.log" ser2net -n -u -c "$work/ser2net.yaml"
for _ in $(seq 100); do (echo > /dev/tcp/127.0.0.1/3000) 2>/dev/null && break; sleep 0.05; done
serve "$work/connect.out" "$vxnl48" --connect 127.0.0.1:3000 --rfc2217 --pty
name=$(head -1 "$work/connect.out")
stty -F "$name" 9600 cstopb
for _ in $(seq 100); do grep -q "^9600 cs8 -parenb cstopb" "$work/line" && break; sleep 0.02; done
check "$(cat "$work/line")" "9600 cs8 -parenb cstopb -crtscts -ixon" "stty's line through ser2net at the port"
clients pty-echo "$name" 2
stop "--connect --rfc2217 --pty"

# Usage errors and failures: statuses and messages.
while IFS='|' read -r options status message; do
    got=0
    # shellcheck disable=SC2086
    timeout 10 "$vxnl48" $options < /dev/null > "$work/out" 2> "$work/err" || got=$?
    check "$got" "$status" "status of [$options]"
    [ -n "$message" ] && { grep -q "$message" "$work/err" || { echo "FAIL: [$options] said: $(cat "$work/err")"; fail=1; }; }
done <<'CASES'
--tcp 127.0.0.1 --pty --pty|2|
--tcp 127.0.0.1 --serve 0|2|
--tcp 127.0.0.1 --serve 70000|2|
--tcp 127.0.0.1 --listen 0.0.0.0|2|
--tcp 127.0.0.1 --rfc2217|2|
--tcp 127.0.0.1 --pty --serve 2220|2|
--tcp 127.0.0.1 --serve 2220 --listen 192.0.2.99|1|公開できませんでした
--serial ttyNONE --pty|1|COMポートのオープンに失敗しました
--tcp 192.0.2.1 --serve 2220|1|接続を開始できません
--connect 127.0.0.1|2|
--connect ::1:3000|2|
--connect 127.0.0.1:0|2|
--connect 127.0.0.1:3000 --telnet --rfc2217|2|
--connect no.such.host.invalid:3000|1|接続を開始できません
CASES

[ $fail = 0 ] && echo "bridges: ok"
exit $fail
