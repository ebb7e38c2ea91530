#!/usr/bin/env bash
# A real search over loopback and two veth links, each with a simulated device in a
# namespace of its own. Usage: search_in_namespaces.sh VXNL48 DEVSIM
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
enter_private_netns "$@"
vxnl48=$1 devsim=$2
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf --one-file-system "$work"' EXIT

add_peer 1 192.0.2.1 192.0.2.2
pid1=$PEER_PID
add_peer 2 198.51.100.1 198.51.100.2
pid2=$PEER_PID

printf 'secret\n' > "$work/password"
in_background "$work/dev1.log" in_peer "$pid1" "$devsim" --mac 02:00:00:00:00:01 --kind 2
devices=$!
in_background "$work/dev2.log" in_peer "$pid2" "$devsim" --mac 02:00:00:00:00:02 \
    --prefix 0102ff --password-file "$work/password"
devices="$devices $!"
wait_for_line "$work/dev1.log" listening
wait_for_line "$work/dev2.log" listening

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }

start=$(date +%s.%N)
rows=$(printf 'secret\n' | "$vxnl48" --trace "$work/trace" --search --password-stdin)
end=$(date +%s.%N)
usable=$(ip -4 -o addr show up | wc -l)
echo "search with password over $usable usable addresses took $(awk "BEGIN{printf \"%.2f\", $end - $start}") s"
check "$rows" $'192.0.2.2\t02:00:00:00:00:01\n198.51.100.2\t02:00:00:00:00:02' "rows in address order"

# The trace says what went out and what came back, with times, and never the password.
trace=$(cut -c25- "$work/trace")
grep -Eqv '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} ' "$work/trace" &&
    { echo "FAIL: a line of the trace without its time"; fail=1; }
check "$(grep -c '^search    started$' <<< "$trace")" 1 "the trace of the search's start"
check "$(grep -c '^search    the request went out from 192.0.2.1$' <<< "$trace")" 1 "the trace of a request"
check "$(grep -c '^search    a reply on 198.51.100.1: 198.51.100.2 02:00:00:00:00:02$' <<< "$trace")" 1 \
    "the trace of a reply"
check "$(grep -c '^search    ended: 2 listed$' <<< "$trace")" 1 "the trace of the search's end"
check "$(grep -c secret "$work/trace")" 0 "the password in the trace"

# Each device got exactly one request, from the address of the interface facing it.
check "$(grep -c 'request from' "$work/dev1.log")" 1 "requests at device 1"
check "$(grep -c 'request from 192.0.2.1:.* answered' "$work/dev1.log")" 1 "device 1 request source"
check "$(grep -c 'request from 198.51.100.1:.* answered' "$work/dev2.log")" 1 "device 2 request source"

# A password with no form on the wire: nothing is sent, and a script can tell.
status=0
printf '\xe6\x97\xa5\n' | "$vxnl48" --search --password-stdin > "$work/out" 2> "$work/err" || status=$?
check "$status" 2 "exit status of a search with a password that has no form on the wire"
check "$(cat "$work/out")" "" "rows of that search"
check "$(grep -c 'U+00FF' "$work/err")" 1 "why, on standard error"
check "$(grep -c 'request from' "$work/dev1.log")" 1 "no request went out for it"

# A wrong password: the device that checks it stays silent.
rows=$("$vxnl48" --search)
check "$rows" $'192.0.2.2\t02:00:00:00:00:01' "rows with an empty password"
check "$(grep -c 'wrong password' "$work/dev2.log")" 1 "device 2 refused the empty password"

# An interface that is down takes no part.
ip link set h2 down
rows=$(printf 'secret\n' | "$vxnl48" --search --password-stdin)
check "$rows" $'192.0.2.2\t02:00:00:00:00:01' "rows with the second link down"
check "$(grep -c 'request from' "$work/dev2.log")" 2 "no request over a link that is down"

# A device that sends datagrams without the marker before five replies: the search
# drops the junk, lists four rows, and is not held up.
ip link set h2 up
add_peer 3 203.0.113.1 203.0.113.2
in_background "$work/dev3.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:00:00:00:03 --junk 150 --replies 5
wait_for_line "$work/dev3.log" listening
rows=$(printf 'secret\n' | "$vxnl48" --search --password-stdin)
check "$(printf '%s\n' "$rows" | grep -c 203.0.113.2)" 2 "the junk-sending device's replies fill the table"
check "$(printf '%s\n' "$rows" | wc -l)" 4 "at most four rows"

# Empty datagrams before the reply are read past at once: the device is listed.
kill ${BACKGROUND_PIDS##* }
in_background "$work/dev5.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:00:00:00:05 --empty 200
wait_for_line "$work/dev5.log" listening
rows=$(printf 'secret\n' | "$vxnl48" --search --password-stdin)
check "$(printf '%s\n' "$rows" | grep -c 203.0.113.2)" 1 "the device behind 200 empty datagrams"

# A flood far beyond what the socket holds: nothing hangs, the earlier rows stay.
kill ${BACKGROUND_PIDS##* }
in_background "$work/dev4.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:00:00:00:04 --junk 50000
devices="$devices $!"
wait_for_line "$work/dev4.log" listening
start=$(date +%s.%N)
rows=$(printf 'secret\n' | "$vxnl48" --search --password-stdin)
end=$(date +%s.%N)
echo "search with a flood of 50000 junk datagrams took $(awk "BEGIN{printf \"%.2f\", $end - $start}") s"
check "$(printf '%s\n' "$rows" | head -2)" $'192.0.2.2\t02:00:00:00:00:01\n198.51.100.2\t02:00:00:00:00:02' "rows before the flood"
check "$(awk "BEGIN{print ($end - $start < 20)}")" 1 "the flood does not hold the search"

# Devices that answer by broadcast, to 255.255.255.255 and to the subnet's broadcast
# address, are found as well, and still get one request each, from the facing address.
kill $devices
in_background "$work/bc1.log" in_peer "$pid1" "$devsim" --mac 02:00:00:00:00:01 --kind 2 \
    --reply-to 255.255.255.255
in_background "$work/bc2.log" in_peer "$pid2" "$devsim" --mac 02:00:00:00:00:02 \
    --reply-to 198.51.100.255
wait_for_line "$work/bc1.log" listening
wait_for_line "$work/bc2.log" listening
rows=$("$vxnl48" --search)
check "$rows" $'192.0.2.2\t02:00:00:00:00:01\n198.51.100.2\t02:00:00:00:00:02' "rows from replies by broadcast"
check "$(grep -c 'request from' "$work/bc1.log")" 1 "requests at device 1 (answering by broadcast)"
check "$(grep -c 'request from 192.0.2.1:.* answered' "$work/bc1.log")" 1 "device 1 request source"
check "$(grep -c 'request from' "$work/bc2.log")" 1 "requests at device 2 (answering by broadcast)"
check "$(grep -c 'request from 198.51.100.1:.* answered' "$work/bc2.log")" 1 "device 2 request source"

# No device answers: said on standard error, status 1, as grep does when nothing matches.
kill $(printf '%s\n' $BACKGROUND_PIDS | tail -n 2)  # the two answering by broadcast
sleep 0.2
status=0
"$vxnl48" --search > "$work/out" 2> "$work/err" || status=$?
check "$status" 1 "exit status of a search that finds nothing"
check "$(cat "$work/out")" "" "rows of a search that finds nothing"
check "$(cat "$work/err")" "VX-NL48 は見つかりませんでした。" "message of a search that finds nothing"

[ $fail = 0 ] && echo "search in namespaces: ok"
exit $fail
