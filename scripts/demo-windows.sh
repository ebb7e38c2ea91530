#!/usr/bin/env bash
# The Windows program under Wine against simulated devices, in a network namespace of its
# own: two devices behind two links (192.0.2.10, 198.51.100.20) and COM5, the serial side
# of the first (what is sent to one side comes out of the other; a side alone echoes).
#   demo-windows.sh             build-win/vxnl48.exe on this display; without a display,
#                               the pictures below instead
#   demo-windows.sh --pictures  each window rendered under Xvfb into build-win/screenshots/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pictures=0
if [ "${1:-}" = --pictures ] || [ -z "${DISPLAY:-}" ]; then
    [ "${1:-}" = --pictures ] || echo "no display: rendering the windows under Xvfb instead"
    pictures=1
fi
# Built each time (nothing to do when they are up to date), so that no program is stale.
if [ "${VX_PRIVATE_NETNS:-}" != 1 ]; then
    bash "$root/scripts/build.sh" vxnl48-devsim
    bash "$root/scripts/build-windows.sh" vxnl48 vxnl48-cli vxnl48-screenshots
fi
. "$root/scripts/netns_lib.sh"
. "$root/scripts/wine_lib.sh"
enter_private_netns "$@"
work=$(mktemp -d)
trap 'stop_wineserver; cleanup_netns; rm -rf --one-file-system "$work"' EXIT
start_windows_demo "$work" "$root/build/vxnl48-devsim"
echo "simulated devices: 192.0.2.10 (an adapter whose serial side is COM5) and 198.51.100.20 (TCP echo)"
# A Japanese system: code page 932 for what crosses the links.
export LC_ALL=ja_JP.UTF-8
if [ $pictures = 1 ]; then
    out="$root/build-win/screenshots"
    mkdir -p "$out"
    # A full-screen program behind COM6, for the picture of the terminal screen: top,
    # redrawing, on a pseudo-terminal that socat bridges to another once the port is opened.
    printf '#!/bin/sh\nstty rows 18 cols 78\nTERM=xterm-256color exec top -d 0.5\n' > "$work/top.sh"
    chmod +x "$work/top.sh"
    in_background "$work/top.log" socat "PTY,link=$work/ttyTOP,rawer,wait-slave" "EXEC:$work/top.sh,pty,setsid,ctty,stderr"
    for _ in $(seq 1 50); do [ -e "$work/ttyTOP" ] && break; sleep 0.1; done
    map_com_ports COM6 "$(readlink -f "$work/ttyTOP")"
    VX_SCREEN_PORT=COM6 WINEDEBUG=-all xvfb-run -a -s "-screen 0 1440x900x24" \
        "$WINE" "$root/build-win/vxnl48-screenshots.exe" "$out" COM5
else
    "$WINE" "$root/build-win/vxnl48.exe"
fi
