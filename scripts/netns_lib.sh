# Helpers for tests that open sockets. Every such test runs inside a network namespace
# made for it, so nothing it sends can reach the machine's real interfaces.

# Re-runs the calling script inside a fresh user and network namespace unless it already
# runs in one made for it.
# With VX_WITH_MOUNTNS=1 it gets a mount namespace too (for add_demo_serial_port).
enter_private_netns() {
    if [ "${VX_PRIVATE_NETNS:-}" != 1 ]; then
        local mount=""
        [ "${VX_WITH_MOUNTNS:-}" = 1 ] && mount=--mount
        VX_PRIVATE_NETNS=1 exec unshare --net $mount --map-root-user --kill-child bash "$0" "$@"
    fi
    ip link set lo up
}

# add_peer N HOST_ADDR PEER_ADDR: a namespace of its own behind a veth pair, reachable as
# PEER_ADDR from this namespace's HOST_ADDR (both /24). Sets PEER_PID to a process that
# holds the peer's namespace; run commands there with `in_peer`.
add_peer() {
    local n=$1 host=$2 peer=$3
    unshare --net sleep 600 &
    PEER_PID=$!
    BACKGROUND_PIDS="${BACKGROUND_PIDS:-} $PEER_PID"
    # Wait until the child has its own namespace.
    while [ "$(readlink /proc/$PEER_PID/ns/net)" = "$(readlink /proc/self/ns/net)" ]; do sleep 0.01; done
    ip link add "h$n" type veth peer name "d$n"
    ip link set "d$n" netns "$PEER_PID"
    ip addr add "$host/24" dev "h$n"
    ip link set "h$n" up
    nsenter -t "$PEER_PID" -n sh -c "ip link set lo up; ip addr add $peer/24 dev d$n; ip link set d$n up"
}

in_peer() { local pid=$1; shift; nsenter -t "$pid" -n "$@"; }

# in_background OUTFILE COMMAND...: starts a command that cleanup_netns will end; $! is
# then its own PID (also for `in_peer PID COMMAND...`, which runs no shell of its own).
in_background() {
    local out=$1; shift
    if [ "$1" = in_peer ]; then
        nsenter -t "$2" -n "${@:3}" > "$out" 2>&1 &
    else
        "$@" > "$out" 2>&1 &
    fi
    BACKGROUND_PIDS="${BACKGROUND_PIDS:-} $!"
}

# wait_for_line FILE TEXT: until FILE holds TEXT (at most 5 s).
wait_for_line() {
    for _ in $(seq 500); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.01; done
    echo "timed out waiting for '$2' in $1" >&2
    return 1
}

cleanup_netns() {
    # Some may have ended already (a test may end a device itself).
    [ -n "${BACKGROUND_PIDS:-}" ] && kill $BACKGROUND_PIDS 2>/dev/null || true
    wait 2>/dev/null
    return 0
}

# start_demo_devices WORKDIR DEVSIM: two simulated devices behind two links,
# 192.0.2.10 and 198.51.100.20. The first is an adapter with a serial side too, on a
# pseudo-terminal ("pty PATH" in WORKDIR/dev1.log): what goes into one side comes out of
# the other, and a side alone gets its bytes back. The second echoes.
start_demo_devices() {
    local work=$1 devsim=$2
    add_peer 1 192.0.2.1 192.0.2.10
    in_background "$work/dev1.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:5E:00:00:01 --tcp bridge --pty bridge
    add_peer 2 198.51.100.1 198.51.100.20
    in_background "$work/dev2.log" in_peer "$PEER_PID" "$devsim" --mac 02:00:5E:00:00:02 --kind 2 --tcp echo
    wait_for_line "$work/dev1.log" "listening tcp"
    wait_for_line "$work/dev1.log" "^pty "
    wait_for_line "$work/dev2.log" "listening tcp"
}

# add_demo_serial_port WORKDIR DEVSIM [DEVICE_LOG]: a simulated device on a pseudo-terminal
# that this mount namespace shows as the serial port ttyVX0: a tty class entry whose
# device is the port of a USB adapter that names its maker and model, and /dev/ttyVX0 on a
# private /dev. The device is the one whose log names its pseudo-terminal ("pty PATH"),
# else an echoing device of its own. Needs VX_WITH_MOUNTNS=1.
#
# The private /dev is built on a fresh tmpfs from bind mounts of single entries and then
# moved over /dev, so no folder of WORKDIR ever holds a mount of the real /dev.
add_demo_serial_port() {
    local work=$1 devsim=$2
    mkdir -p "$work/tty/ttyVX0" "$work/usb/1-1/1-1:1.0/ttyVX0"
    echo "VX" > "$work/usb/1-1/manufacturer"
    echo "USB Serial" > "$work/usb/1-1/product"
    ln -s "$work/usb/1-1/1-1:1.0/ttyVX0" "$work/tty/ttyVX0/device"
    mount --bind "$work/tty" /sys/class/tty

    local log=${3:-}
    if [ -z "$log" ]; then
        log="$work/serial.log"
        in_background "$log" "$devsim" --udp-port 5099 --pty echo
        wait_for_line "$log" "^pty "
    fi
    local pty stage f
    pty=$(sed -n 's/^pty //p' "$log")
    stage=$(mktemp -d /tmp/vxnl48-dev.XXXXXX)
    mount -t tmpfs tmpfs "$stage"
    for f in null zero full random urandom tty; do
        touch "$stage/$f"
        mount --bind "/dev/$f" "$stage/$f"
    done
    touch "$stage/ttyVX0"
    mount --bind "$pty" "$stage/ttyVX0"
    mkdir "$stage/pts" "$stage/shm"
    mount --bind /dev/pts "$stage/pts"
    mount --bind /dev/shm "$stage/shm"
    ln -s pts/ptmx "$stage/ptmx"
    ln -s /proc/self/fd "$stage/fd"
    mount --move "$stage" /dev
    rmdir "$stage"
}
