#!/usr/bin/env bash
# Pictures of the windows (password prompt, search progress, main window, terminal over
# TCP and over the serial port with its menu, views, hex send, line settings and local
# echo, modem lines, macro buttons, the macro window, three terminals tiled), rendered
# under Xvfb against simulated devices, inside namespaces of their own.
#   screenshots.sh            the Linux program (Qt on X11): build/screenshots/
#   screenshots.sh --windows  the Windows program under Wine: build-win/screenshots/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --windows ]; then
    exec bash "$root/scripts/demo-windows.sh" --pictures
fi
# What the pictures need, built as the run command builds it.
bash "$root/scripts/build.sh" vxnl48 vxnl48-devsim vxnl48-screenshots
DISPLAY= WAYLAND_DISPLAY= exec bash "$root/scripts/demo.sh"
