#!/usr/bin/env bash
# The Windows console program under Wine against simulated devices, inside a network
# namespace of its own: a search over two veth links (one device answers to the
# requester's address, one by broadcast), a TCP exchange byte for byte, and a serial
# exchange through COM5, which the prefix maps to a pseudo-terminal played by the
# simulator. Usage: cli_against_devices.sh VXNL48-CLI.EXE DEVSIM
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
. "$(dirname "$0")/../../scripts/wine_lib.sh"
enter_private_netns "$@"
cli=$1 devsim=$2
work=$(mktemp -d)
trap 'stop_wineserver; cleanup_netns; rm -rf --one-file-system "$work"' EXIT
start_wineserver

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }
run() { "$WINE" "$cli" "$@"; }

add_peer 1 192.0.2.1 192.0.2.2
in_background "$work/dev1.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:00:00:00:01 --tcp echo
add_peer 2 198.51.100.1 198.51.100.2
in_background "$work/dev2.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:00:00:00:02 \
    --reply-to 255.255.255.255
wait_for_line "$work/dev1.log" "listening tcp"
wait_for_line "$work/dev2.log" "listening udp"

# The search: one request per interface from its own address; both replies found.
rows=$(run --search | tr -d '\r')
check "$rows" $'192.0.2.2\t02:00:00:00:00:01\n198.51.100.2\t02:00:00:00:00:02' "rows of the search"
check "$(grep -c 'request from' "$work/dev1.log")" 1 "requests at device 1"
check "$(grep -c 'request from 192.0.2.1:.* answered' "$work/dev1.log")" 1 "device 1 request source"
check "$(grep -c 'request from' "$work/dev2.log")" 1 "requests at device 2 (answering by broadcast)"
check "$(grep -c 'request from 198.51.100.1:.* answered' "$work/dev2.log")" 1 "device 2 request source"

# TCP: every byte goes out and comes back as it was; an address that is no device's is refused.
head -c 300000 /dev/urandom > "$work/in"
status=0
run --trace "Z:$work/trace" --tcp 192.0.2.2 < "$work/in" > "$work/out" || status=$?
check "$status" 0 "exit status of a TCP bridge"
cmp -s "$work/in" "$work/out" || { echo "FAIL: the bytes that came back over TCP differ"; fail=1; }
# Its trace, asked for with a path of the system's: the open and the device's end, timed.
trace=$(tr -d '\r' < "$work/trace" | cut -c25-)
check "$(grep -c '^link      TCP 192.0.2.2:5000: open$' <<< "$trace")" 1 "the trace of the open"
check "$(grep -c '^link      TCP: the device ended the connection$' <<< "$trace")" 1 "the trace of the end"
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} link ' "$work/trace" ||
    { echo "FAIL: the trace's times"; fail=1; }
status=0
echo hi | run --tcp 0.0.0.0 > /dev/null 2> "$work/err" || status=$?
check "$status" 1 "exit status for 0.0.0.0"

# A device that reads slowly and talks meanwhile gets everything, and its last word after
# the end of standard input still comes; a device that resets ends the bridge with a
# message and status 1.
add_peer 3 203.0.113.1 203.0.113.2
in_background "$work/slow.log" in_peer "$PEER_PID" "$devsim" --udp-port 5098 --tcp slow:40000:700
add_peer 4 172.31.9.1 172.31.9.2
in_background "$work/reset.log" in_peer "$PEER_PID" "$devsim" --udp-port 5098 --tcp reset:300
wait_for_line "$work/slow.log" "listening tcp"
wait_for_line "$work/reset.log" "listening tcp"
head -c 100000 /dev/zero | tr '\0' x > "$work/slow-in"
status=0
timeout 30 "$WINE" "$cli" --tcp 203.0.113.2 < "$work/slow-in" > "$work/slow-out" || status=$?
check "$status" 0 "exit status towards a device that reads slowly"
check "$(tail -n 1 "$work/slow-out")" "total 100000" "the slow device's last line"
# (Standard input ends at once here: under Wine, a bridge whose standard input is an idle
# Linux FIFO stays in its read of it, so it would not see the reset until input came.)
status=0
timeout 30 "$WINE" "$cli" --tcp 172.31.9.2 < /dev/null > /dev/null 2> "$work/reset-err" || status=$?
check "$status" 1 "exit status after a reset"
check "$(tr -d '\r' < "$work/reset-err")" "データの受信に失敗しました。" "message after a reset"

# The serial port: COM5 is a pseudo-terminal whose far side the simulator plays.
in_background "$work/pty.log" "$devsim" --udp-port 5099 --pty echo
wait_for_line "$work/pty.log" "^pty "
pty=$(sed -n 's/^pty //p' "$work/pty.log")
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$pty" /f > /dev/null 2>&1
# COM7: a line between two pseudo-terminals, lrzsz on the far one (file transfers).
in_background "$work/pair.log" "$devsim" --udp-port 5098 --pty pair
wait_for_line "$work/pair.log" "^pty-peer "
far=$(sed -n 's/^pty-peer //p' "$work/pair.log")
stty -F "$far" raw -echo
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$(sed -n 's/^pty //p' "$work/pair.log")" /f > /dev/null 2>&1
stop_wineserver   # the mapping is read when the server starts
start_wineserver
check "$(run --list-ports | tr -d '\r' | grep -c '^COM5$')" 1 "COM5 in the port list"

mkfifo "$work/serial-in"
run --serial COM5 < "$work/serial-in" > "$work/serial-out" 2> "$work/serial-err" &
first=$!
exec 3> "$work/serial-in"
printf 'abc\0def' >&3
wait_for_line "$work/pty.log" "pty received"
settings=$(stty -F "$pty" -a 2>&1 | tr '\n' ' ')
for want in "speed 115200 baud" " cs8 " " -cstopb " " -crtscts " " -ixon " " -ixoff "; do
    case "$settings" in *"$want"*) ;; *) echo "FAIL: line setting '$want' not in: $settings"; fail=1 ;; esac
done
# Wine does not keep a second program out of a port in use, as Windows does; a port
# that does not exist is refused with the same message.
status=0
echo x | run --serial COM9 > /dev/null 2> "$work/missing-err" || status=$?
check "$status" 1 "opening a port that does not exist"
check "$(tr -d '\r' < "$work/missing-err")" "COMポートのオープンに失敗しました。
原因: 見つかりません。" "its message"
exec 3>&-
wait "$first" || { echo "FAIL: the serial bridge ended with a failure:"; cat "$work/serial-err"; fail=1; }
check "$(grep -o 'pty received.*' "$work/pty.log" | sed 's/pty received [0-9]* bytes://' | tr -d '\n')" \
    " 61 62 63 00 64 65 66" "bytes on the line"
check "$(cat "$work/serial-out")" "abcdef" "what came back (zero bytes dropped)"

# The line given on the command line reaches the port.
mkfifo "$work/line-in"
run --serial COM5 --baud 57600 --framing 8N2 --flow xonxoff < "$work/line-in" > /dev/null 2> "$work/line-err" &
second=$!
exec 3> "$work/line-in"
printf 'line' >&3
sleep 1
settings=$(stty -F "$pty" -a 2>&1 | tr '\n' ' ')
for want in "speed 57600 baud" " cs8 " " cstopb " " -crtscts " " ixon " " ixoff "; do
    case "$settings" in *"$want"*) ;; *) echo "FAIL: line setting '$want' not in: $settings"; fail=1 ;; esac
done
exec 3>&-
wait "$second" || { echo "FAIL: the serial bridge at 57600 8N2 ended with a failure:"; cat "$work/line-err"; fail=1; }
status=0
run --serial COM5 --framing 8N9 < /dev/null > /dev/null 2>&1 || status=$?
check "$status" 2 "a framing that cannot be"
# DTR asked of a port without modem lines (a pseudo-terminal behind COM5): said, status 1.
status=0
run --serial COM5 --dtr on < /dev/null > /dev/null 2> "$work/dtr-err" || status=$?
check "$status" 1 "--dtr on at a port without modem lines"
check "$(tr -d '\r' < "$work/dtr-err")" "制御線 (DTR/RTS) を設定できませんでした。" "its message"

# The bridges: COM5 served over RFC 2217 to pyserial on the Linux side, which sets the
# line and exchanges every byte value; the TCP device served raw; any host by --connect.
py=/usr/bin/python3
"$WINE" "$cli" --serial COM5 --serve 2217 --rfc2217 > "$work/serve.out" 2>&1 &
served=$!
wait_for_line "$work/serve.out" "127.0.0.1:2217"
"$py" - "$pty" <<'PY' || fail=1
import subprocess, sys, serial
s = serial.serial_for_url("rfc2217://127.0.0.1:2217", baudrate=57600, stopbits=2, timeout=5)
line = subprocess.run(["stty", "-F", sys.argv[1], "-a"], capture_output=True, text=True).stdout
ok = "speed 57600 baud" in line and " cstopb" in line
data = bytes(range(256)) * 64
s.write(data)
back = s.read(len(data))
if not ok: print("FAIL: pyserial's 57600 8N2 through the Windows bridge:", line.split(";")[0])
if back != data: print("FAIL: every byte value through the Windows bridge:", len(back), "bytes back")
sys.exit(0 if ok and back == data else 1)
PY
kill "$served"; wait "$served" 2>/dev/null || true
"$WINE" "$cli" --tcp 192.0.2.2 --serve 2218 > "$work/raw.out" 2>&1 &
served=$!
wait_for_line "$work/raw.out" "127.0.0.1:2218"
head -c 100000 /dev/urandom > "$work/raw-in"
"$py" - "$work/raw-in" "$work/raw-back" <<'PY' || true
import socket, sys, threading
data = open(sys.argv[1], "rb").read()
c = socket.create_connection(("127.0.0.1", 2218), timeout=10)
threading.Thread(target=c.sendall, args=(data,)).start()
back = b""
while len(back) < len(data):
    part = c.recv(65536)
    if not part:
        break
    back += part
open(sys.argv[2], "wb").write(back)
PY
cmp -s "$work/raw-in" "$work/raw-back" || { echo "FAIL: the raw server's bytes under Wine"; fail=1; }
kill "$served"; wait "$served" 2>/dev/null || true
status=0
run --connect 192.0.2.2:5000 < "$work/in" > "$work/connect-out" || status=$?
check "$status" 0 "exit status of --connect"
cmp -s "$work/in" "$work/connect-out" || { echo "FAIL: the bytes back through --connect"; fail=1; }

# File transfers against lrzsz: ZMODEM from sz through COM7 into a folder, YMODEM to rb
# over TCP through socat (--connect: port 5000 here is the simulator's), XMODEM-1K to rx
# through COM7.
mkdir -p "$work/far" "$work/got"
head -c 300000 /dev/urandom > "$work/far/random.bin"
printf 'second' > "$work/far/名前 と 空白.txt"
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }  # (Wine maps Z: to /)
(cd "$work/far" && exec sz -q random.bin "名前 と 空白.txt" < "$far" > "$far" 2>/dev/null) &
lrzsz=$!
status=0
timeout 120 "$WINE" "$cli" --serial COM7 --receive-files "$(winpath "$work/got")" --protocol zmodem \
    > "$work/zm-out" 2> "$work/zm-err" || status=$?
kill "$lrzsz" 2>/dev/null || true; wait "$lrzsz" || true
check "$status" 0 "exit status of a ZMODEM receive under Wine ($(tr -d '\r' < "$work/zm-err"))"
cmp -s "$work/far/random.bin" "$work/got/random.bin" || { echo "FAIL: ZMODEM under Wine: random.bin"; fail=1; }
check "$(cat "$work/got/名前 と 空白.txt" 2>/dev/null)" second "ZMODEM under Wine: a Japanese name"
mkdir -p "$work/far2"
(cd "$work/far2" && exec socat TCP-LISTEN:5077,bind=127.0.0.1,reuseaddr SYSTEM:"exec rb -q",nofork 2>/dev/null) &
lrzsz=$!
for _ in $(seq 100); do ss -ltn | grep -q 127.0.0.1:5077 && break; sleep 0.05; done
status=0
LC_ALL=ja_JP.UTF-8 timeout 120 "$WINE" "$cli" --connect 127.0.0.1:5077 --send-file "$(winpath "$work/far/random.bin")" \
    --send-file "$(winpath "$work/far/名前 と 空白.txt")" --protocol ymodem > /dev/null 2> "$work/ym-err" || status=$?
kill "$lrzsz" 2>/dev/null || true; wait "$lrzsz" || true
check "$status" 0 "exit status of a YMODEM send over TCP under Wine ($(tr -d '\r' < "$work/ym-err"))"
cmp -s "$work/far/random.bin" "$work/far2/random.bin" || { echo "FAIL: YMODEM under Wine: random.bin"; fail=1; }
# (Each block's answer crosses Wine's serial emulation: a small file.)
head -c 16000 "$work/far/random.bin" > "$work/far/small.bin"
(cd "$work/far2" && exec rx -q -c got < "$far" > "$far" 2>/dev/null) &
lrzsz=$!
status=0
timeout 120 "$WINE" "$cli" --serial COM7 --send-file "$(winpath "$work/far/small.bin")" --protocol xmodem1k \
    > /dev/null 2> "$work/xm-err" || status=$?
kill "$lrzsz" 2>/dev/null || true; wait "$lrzsz" || true
check "$status" 0 "exit status of an XMODEM-1K send under Wine ($(tr -d '\r' < "$work/xm-err"))"
truncate -s 16000 "$work/far2/got"
cmp -s "$work/far/small.bin" "$work/far2/got" || { echo "FAIL: XMODEM-1K under Wine"; fail=1; }

[ $fail = 0 ] && echo "Windows console program against devices: ok"
exit $fail
