#!/usr/bin/env bash
# Runs the benchmarks inside a network namespace of their own and prints their figures.
# Usage: bench/run.sh [MEGABYTES] [IDLE_SECONDS]           the terminal's stream and idle figures
#        bench/run.sh load [SECONDS] [BYTES_PER_SECOND]    a sustained stream
#        bench/run.sh receive [MEGABYTES]                  the receive side: the link alone, each kind of stream
#                                                          (200 MB unless told), memory, the
#                                                          window's operations, a save; three
#                                                          windows at once
#        bench/run.sh attacks [MEGABYTES]                  the loads that hurt the window, each with its
#                                                          longest pause (floods of 50 MB unless told)
#        bench/run.sh --windows receive [MEGABYTES]        the same, the Windows program under Wine
#        bench/run.sh --windows attacks [MEGABYTES]
#        bench/run.sh find [MEGABYTES]                     finding in a history (1024 MB unless told)
#        bench/run.sh bridges [MEGABYTES]                  the bridges to other programs: rate, latency,
#                                                          the window's pauses while one carries 10 MB/s
#        bench/run.sh transfers [MEGABYTES]                the file transfers: each protocol's share of a
#                                                          115200-baud line, ZMODEM over loopback TCP
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --windows ]; then
    shift
    case "${1:-}" in
        receive) kinds="link lines unbroken binary colour screen paced three" ;;
        attacks) kinds=attacks ;;
        *) echo "usage: bench/run.sh --windows receive|attacks [MEGABYTES]" >&2; exit 2 ;;
    esac
    for kind in $kinds; do
        size=${2:-}
        [ "$kind" = paced ] && size=10
        bash "$root/tests/windows/windows_on_xvfb.sh" "$root/build/vxnl48-devsim" \
            "$root/build-win/receive_bench.exe" "$kind" ${size:+"$size"} 2>/dev/null | tr -d '\r'
    done
    exit 0
fi
. "$root/scripts/netns_lib.sh"
enter_private_netns "$@"
case "${1:-}" in
    find)
        "$root/build/find_bench" "${2:-1024}" ;;
    transfers)
        "$root/build/transfer_bench" ${2:+"$2"} ;;
    bridges)
        for kind in pty rfc2217 window; do "$root/build/bridge_bench" "$kind" ${2:+"$2"} 2>/dev/null; done ;;
    load)
        "$root/build/terminal_bench" "$root/build/vxnl48-devsim" load "${2:-60}" "${3:-1000000}" ;;
    attacks)
        "$root/build/receive_bench" attacks ${2:+"$2"} 2>/dev/null ;;
    receive)
        for kind in link lines unbroken binary colour screen paced three; do
            size=${2:-}
            [ "$kind" = paced ] && size=10
            "$root/build/receive_bench" "$kind" ${size:+"$size"} 2>/dev/null
        done ;;
    *)
        "$root/build/terminal_bench" "$root/build/vxnl48-devsim" "${1:-20}" "${2:-10}" ;;
esac
