#!/usr/bin/env bash
# The Windows program under Wine against simulated devices, in a network namespace of its
# own: two devices behind two links (192.0.2.10, 198.51.100.20, echoing on TCP port 5000)
# and COM5, an echoing device on a pseudo-terminal. With a display, build-win/vxnl48.exe
# opens on it; without one, the windows are rendered under Xvfb (screenshots.sh --windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
    echo "no display: rendering the windows under Xvfb instead"
    exec bash "$root/scripts/screenshots.sh" --windows
fi
. "$root/scripts/netns_lib.sh"
. "$root/scripts/wine_lib.sh"
enter_private_netns "$@"
work=$(mktemp -d)
trap 'stop_wineserver; cleanup_netns; rm -rf --one-file-system "$work"' EXIT
start_windows_demo "$work" "$root/build/vxnl48-devsim"
echo "simulated devices: 192.0.2.10 and 198.51.100.20 (TCP echo), and COM5 (echo)"
# A Japanese system: code page 932 for what crosses the links.
LC_ALL=ja_JP.UTF-8 "$WINE" "$root/build-win/vxnl48.exe"
