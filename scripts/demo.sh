#!/usr/bin/env bash
# The program against simulated devices, with no hardware: a network namespace of its
# own with two links and a simulated device behind each (192.0.2.10, 198.51.100.20); the
# first is an adapter whose serial side, a pseudo-terminal, shows as the serial port
# ttyVX0 in a mount namespace of the demo's own. Nothing leaves the namespace.
#   demo.sh             the window on this display; without a display, pictures of the
#                       windows rendered under Xvfb, and where they are
#   demo.sh --headless  one search without a window, rows printed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netns_lib.sh"
VX_WITH_MOUNTNS=1 enter_private_netns "$@"
work=$(mktemp -d)
trap 'cleanup_netns; umount /sys/class/tty 2>/dev/null; rm -rf --one-file-system "$work"' EXIT
start_demo_devices "$work" "$root/build/vxnl48-devsim"
add_demo_serial_port "$work" "$root/build/vxnl48-devsim" "$work/dev1.log"
echo "simulated devices: 192.0.2.10, an adapter whose serial side is the port ttyVX0"
echo "(what is sent to one side comes out of the other; a side alone echoes), and"
echo "198.51.100.20, echoing on TCP port 5000. The search takes about 2 s."

if [ "${1:-}" = --headless ]; then
    "$root/build/vxnl48" --search
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$root/build/vxnl48"
else
    echo "no display: rendering the windows under Xvfb instead"
    out="$root/build/screenshots"
    mkdir -p "$out"
    # A full-screen program behind a serial port, for the picture of the terminal screen:
    # top, redrawing, on a pseudo-terminal that socat bridges to another once the port is
    # opened (a program drawn before then would draw only what changes).
    printf '#!/bin/sh\nstty rows 18 cols 78\nTERM=xterm-256color exec top -d 0.5\n' > "$work/top.sh"
    chmod +x "$work/top.sh"
    in_background "$work/top.log" socat "PTY,link=$work/ttyTOP,rawer,wait-slave" "EXEC:$work/top.sh,pty,setsid,ctty,stderr"
    for _ in $(seq 1 50); do [ -e "$work/ttyTOP" ] && break; sleep 0.1; done
    VX_SCREEN_PORT="$work/ttyTOP" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1440x900x24" \
        "$root/build/vxnl48-screenshots" "$out"
fi
