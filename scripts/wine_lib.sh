# Wine for the Windows build's tests: the prefix inside build-win/, quiet, no downloads.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$root/build-win/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# Starts a wineserver for the prefix in this network namespace; one that serves the prefix
# from elsewhere is ended first, so that no socket of a program here is made outside.
start_wineserver() {
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    "$WINESERVER" -p
    export VX_WINESERVER_RUNNING=1
}

stop_wineserver() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    unset VX_WINESERVER_RUNNING
}
