#!/usr/bin/env bash
# Runs a Windows program under Wine with the prefix of the Windows build
# (build-win/wineprefix unless WINEPREFIX says otherwise), inside a network namespace of
# its own: Wine's sockets are made by its wineserver, so a server is started in that
# namespace for the program and ended with it. A caller that runs a server of its own in
# its namespace says so with VX_WINESERVER_RUNNING=1 (see wine_lib.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine_lib.sh"
if [ "${VX_PRIVATE_NETNS:-}" != 1 ]; then
    VX_PRIVATE_NETNS=1 exec unshare --net --map-root-user --kill-child bash "$0" "$@"
fi
# VX_WINE_LC_ALL: the locale the program runs in (its code page follows from it).
wine=("$WINE")
[ -n "${VX_WINE_LC_ALL:-}" ] && wine=(env "LC_ALL=$VX_WINE_LC_ALL" "$WINE")
[ "${VX_WINESERVER_RUNNING:-}" = 1 ] && exec "${wine[@]}" "$@"
ip link set lo up 2>/dev/null || true
start_wineserver
status=0
"${wine[@]}" "$@" || status=$?
stop_wineserver
exit $status
