#!/usr/bin/env bash
# `vxnl48 --send-file` and `--receive-files` against lrzsz: on the simulated adapter's
# serial side (a line between two pseudo-terminals, lrzsz on the far one, the near one
# shown by a private /dev as ttyVX0) and over TCP (socat joins lrzsz to the socket), by
# every protocol both ways; names a hostile sender gives; the statuses.
# Usage: transfers.sh VXNL48 DEVSIM
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
VX_WITH_MOUNTNS=1 enter_private_netns "$@"
vxnl48=$1 devsim=$2
work=$(mktemp -d)
trap 'cleanup_netns; umount /sys/class/tty 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
in_background "$work/line.log" "$devsim" --udp-port 5099 --pty pair
wait_for_line "$work/line.log" "^pty-peer "
peer=$(sed -n 's/^pty-peer //p' "$work/line.log")
add_demo_serial_port "$work" "$devsim" "$work/line.log"
stty -F "$peer" raw -echo

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }
same() { if ! cmp -s "$1" "$2"; then echo "FAIL: $3: $1 and $2 differ"; fail=1; fi; }

mkdir -p "$work/src" "$work/far" "$work/got"
head -c 1000000 /dev/urandom > "$work/src/random.bin"
head -c 1025 /dev/urandom > "$work/src/名前 と 空白.bin"
: > "$work/src/empty"

# far LINK COMMAND: lrzsz at the far end, in $work/far: on the serial line's far side, or
# behind 127.0.0.1:5000 for one connection.
far() {
    local link=$1; shift
    if [ "$link" = serial ]; then
        (cd "$work/far" && exec sh -c "exec $*" < "$peer" > "$peer" 2> "$work/far.err") &
    else
        printf 'exec %s\n' "$*" > "$work/far.sh"  # (socat's own parsing would split quoted names)
        (cd "$work/far" && exec socat TCP-LISTEN:5000,bind=127.0.0.1,reuseaddr SYSTEM:"sh $work/far.sh",nofork \
            2> "$work/far.err") &
        for _ in $(seq 100); do ss -ltn | grep -q 127.0.0.1:5000 && break; sleep 0.05; done
    fi
    far_pid=$!
}
far_end() { timeout 30 tail --pid="$far_pid" -f /dev/null || kill "$far_pid" 2>/dev/null; wait "$far_pid" || true; }
ours() { if [ "$1" = serial ]; then echo --serial ttyVX0; else echo --tcp 127.0.0.1; fi; }

# receive LINK PROTOCOL "FAR SENDER" FILES...: lrzsz sends the files, we receive them.
receive() {
    local link=$1 protocol=$2 sender=$3; shift 3
    rm -rf "$work/far"/* "$work/got"/*
    for f in "$@"; do cp "$work/src/$f" "$work/far/"; done
    local target="$work/got"
    case $protocol in xmodem*) target="$work/got/$1" ;; esac
    far "$link" "$sender $(printf "'%s' " "$@")"
    local status=0
    # shellcheck disable=SC2046
    timeout 120 "$vxnl48" $(ours "$link") --receive-files "$target" --protocol "$protocol" \
        > "$work/out" 2> "$work/err" || status=$?
    far_end
    check "$status" 0 "$link: $sender to --receive-files --protocol $protocol ($(cat "$work/err"))"
    for f in "$@"; do same "$work/src/$f" "$work/got/$f" "$link: $protocol from $sender"; done
}

# send LINK PROTOCOL "FAR RECEIVER" FILES...: we send the files, lrzsz receives them
# (XMODEM's into `got`, whose padding is cut to the length sent).
send() {
    local link=$1 protocol=$2 receiver=$3; shift 3
    rm -rf "$work/far"/*
    far "$link" "$receiver"
    local args=() status=0
    for f in "$@"; do args+=(--send-file "$work/src/$f"); done
    # shellcheck disable=SC2046
    timeout 120 "$vxnl48" $(ours "$link") "${args[@]}" --protocol "$protocol" > "$work/out" 2> "$work/err" || status=$?
    far_end
    check "$status" 0 "$link: --send-file --protocol $protocol to $receiver ($(cat "$work/err"))"
    for f in "$@"; do
        local there="$work/far/$f"
        case $protocol in xmodem*) there="$work/far/got"; truncate -s "$(stat -c %s "$work/src/$f")" "$there" ;; esac
        same "$work/src/$f" "$there" "$link: $protocol to $receiver"
    done
}

for link in serial tcp; do
    receive "$link" xmodem "sx -q" random.bin
    receive "$link" xmodem1k "sx -k -q" random.bin
    receive "$link" ymodem "sb -q" random.bin "名前 と 空白.bin" empty
    receive "$link" zmodem "sz -q" random.bin "名前 と 空白.bin" empty
    send "$link" xmodem "rx -q -c got" random.bin
    send "$link" xmodem1k "rx -q -c got" random.bin
    send "$link" ymodem "rb -q" random.bin "名前 と 空白.bin" empty
    send "$link" zmodem "rz -q" random.bin "名前 と 空白.bin" empty
done

# A hostile sender's names (sz -f sends the path as given): only the last component, made
# safe, lands in the folder; a file there already is kept; each is said.
mkdir -p "$work/far/sub"
rm -rf "$work/got"/*
printf 'mine' > "$work/got/passwd"
printf 'theirs' > "$work/far/sub/passwd"
printf 'con' > "$work/far/CON"
far serial "sz -q -f '$work/far/sub/passwd' ../far/CON"
status=0
timeout 60 "$vxnl48" --serial ttyVX0 --receive-files "$work/got" --protocol zmodem > "$work/out" 2> "$work/err" || status=$?
far_end
check "$status" 0 "hostile names: status"
check "$(cat "$work/got/passwd")" "mine" "a file there already is kept"
check "$(cat "$work/got/passwd (2)")" "theirs" "the new one beside it"
check "$(cat "$work/got/_CON")" "con" "a device name of Windows made safe"
check "$(find "$work/got" -type f | wc -l)" 3 "nothing else written"
grep -q "既にあるため" "$work/err" || { echo "FAIL: the kept file is not said: $(cat "$work/err")"; fail=1; }
grep -q "名前を変えて" "$work/err" || { echo "FAIL: the new name is not said: $(cat "$work/err")"; fail=1; }
check "$(wc -l < "$work/out")" 2 "each file received on standard output"

# Statuses: a receiver that never answers (status 1 with its message; cut short by the
# protocol's own time-outs only when waited for, so here the far side is silent and our
# side is stopped); usage errors (status 2).
status=0
timeout 10 "$vxnl48" --tcp 127.0.0.1 --send-file "$work/src/random.bin" --protocol zmodem > /dev/null 2> "$work/err" \
    || status=$?
check "$status" 1 "no device behind the address"
while read -r words; do
    status=0
    # shellcheck disable=SC2086
    timeout 10 "$vxnl48" --tcp 127.0.0.1 $words < /dev/null > /dev/null 2>&1 || status=$?
    check "$status" 2 "usage: $words"
done <<'WORDS'
--send-file a
--protocol zmodem
--send-file a --protocol kermit
--send-file a --send-file b --protocol xmodem
--send-file a --receive-files b --protocol zmodem
--receive-files b --protocol zmodem --serve 2000
--receive-files b --protocol zmodem --pty
WORDS
status=0
timeout 10 "$vxnl48" --serial ttyVX0 --send-file "$work/nothing-here" --protocol ymodem > /dev/null 2> "$work/err" || status=$?
check "$status" 1 "a file to send that is not there"

[ "$fail" = 0 ] && echo "transfers: all passed"
exit "$fail"
