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

# map_com_ports NAME DEVICE [NAME DEVICE...]: the prefix shows each DEVICE (a
# pseudo-terminal) as the serial port NAME (COM5); the server is restarted, as it reads
# the mapping when it starts.
map_com_ports() {
    while [ $# -ge 2 ]; do
        "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f > /dev/null 2>&1
        shift 2
    done
    stop_wineserver
    start_wineserver
}

# Windows as a Japanese desktop shows them: the dialogs' faces (MS UI Gothic, MS Shell Dlg)
# drawn with an installed Japanese font, and captions and frames drawn by Wine itself (a
# bare X server has no window manager to draw them).
prepare_wine_desktop() {
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
    # Not managed: with no window manager to answer, hiding a managed window waits 2 s.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1
    local face
    for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2"; do
        "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAPGothic /f \
            > /dev/null 2>&1
    done
}

# start_windows_demo WORKDIR DEVSIM: in this network namespace, a wineserver with the
# prefix prepared as above, two simulated devices behind two links (192.0.2.10,
# 198.51.100.20; see netns_lib.sh) and COM5, the serial side of the first.
start_windows_demo() {
    local work=$1 devsim=$2
    start_wineserver
    prepare_wine_desktop
    start_demo_devices "$work" "$devsim"
    map_com_ports COM5 "$(sed -n 's/^pty //p' "$work/dev1.log")"
}
