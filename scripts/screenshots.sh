#!/usr/bin/env bash
# Pictures of the windows (password prompt, search progress, main window, terminal over
# TCP and over the serial port), rendered under Xvfb against simulated devices, inside
# namespaces of their own.
#   screenshots.sh            the Linux program (Qt on X11): build/screenshots/
#   screenshots.sh --windows  the Windows program under Wine: build-win/screenshots/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --windows ]; then
    DISPLAY= WAYLAND_DISPLAY= exec bash "$root/scripts/demo.sh"
fi

[ -x "$root/build/vxnl48-devsim" ] || bash "$root/scripts/build.sh"
[ -f "$root/build-win/vxnl48-screenshots.exe" ] || bash "$root/scripts/build-windows.sh"
. "$root/scripts/netns_lib.sh"
. "$root/scripts/wine_lib.sh"
enter_private_netns "$@"
work=$(mktemp -d)
trap 'stop_wineserver; cleanup_netns; rm -rf --one-file-system "$work"' EXIT
start_windows_demo "$work" "$root/build/vxnl48-devsim"
echo "simulated devices: 192.0.2.10 and 198.51.100.20 (TCP echo), and COM5 (echo)"
out="$root/build-win/screenshots"
mkdir -p "$out"
# A Japanese system: code page 932 for what crosses the links.
LC_ALL=ja_JP.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$WINE" "$root/build-win/vxnl48-screenshots.exe" "$out" COM5
