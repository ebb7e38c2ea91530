#!/usr/bin/env bash
# Runs a Windows test program that opens windows: under Wine on an X server of its own
# (Xvfb), inside a network namespace of its own, with the prefix drawing Japanese text and
# with a serial line for the terminal: COM5 (the program's port) and COM6 (the device
# side), a pair of pseudo-terminals joined by the simulator.
# With --devices: two simulated devices behind two links (192.0.2.10, 198.51.100.20) and
# COM5, the serial side of the first (see start_windows_demo in scripts/wine_lib.sh).
# Usage: windows_on_xvfb.sh [--devices] DEVSIM PROGRAM.EXE [ARGUMENTS...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
. "$(dirname "$0")/../../scripts/wine_lib.sh"
enter_private_netns "$@"
devices=0
[ "$1" = --devices ] && { devices=1; shift; }
devsim=$1
shift
work=$(mktemp -d)
trap 'stop_wineserver; cleanup_netns; rm -rf --one-file-system "$work"' EXIT
if [ $devices = 1 ]; then
    start_windows_demo "$work" "$devsim"
else
    start_wineserver
    prepare_wine_desktop
    in_background "$work/line.log" "$devsim" --udp-port 5099 --pty pair
    wait_for_line "$work/line.log" "^pty-peer "
    map_com_ports COM5 "$(sed -n 's/^pty //p' "$work/line.log")" \
        COM6 "$(sed -n 's/^pty-peer //p' "$work/line.log")"
fi
export VX_TEST_SERIAL_PORT=COM5 VX_TEST_SERIAL_DEVICE=COM6
LC_ALL=ja_JP.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" "$WINE" "$@"
