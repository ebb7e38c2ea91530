#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the programs in Program Files,
# a Start-menu folder and an entry in the system's list of programs; the installed program
# runs; a silent uninstall takes all of it away again. Usage: installer.sh SETUP.EXE
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
. "$(dirname "$0")/../../scripts/wine_lib.sh"
enter_private_netns "$@"
setup=$1
trap 'stop_wineserver' EXIT
start_wineserver

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }
dir="$WINEPREFIX/drive_c/Program Files/VX-NL48"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/VX-NL48"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VX-NL48'
listed() { "$WINE" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -c 2.0.0.0 || true; }

# Waits (10 s at most) until a path is there, or gone.
wait_until() {
    for _ in $(seq 100); do
        if [ "$1" = there ]; then [ -e "$2" ] && return 0; else [ -e "$2" ] || return 0; fi
        sleep 0.1
    done
}

"$WINE" "$setup" /S
wait_until there "$dir/uninstall.exe"
check "$(ls "$dir" 2>/dev/null | sort | tr '\n' ' ')" "uninstall.exe vxnl48-cli.exe vxnl48.exe " \
    "installed files"
check "$(ls "$menu" 2>/dev/null | sort | tr '\n' ' ')" \
    "VX-NL48 コマンドプロンプト.lnk VX-NL48 通信サンプルプログラム.lnk アンインストール.lnk " \
    "Start-menu entries"
check "$(listed)" 1 "entry in the list of programs"
check "$("$WINE" "C:\\Program Files\\VX-NL48\\vxnl48-cli.exe" --version | tr -d '\r' | head -1)" \
    "vxnl48 2.0.0.0" "the installed program runs"

# The uninstaller runs a copy of itself from the temporary folder and ends at once: wait
# for the copy to have removed the program's folder.
"$WINE" "C:\\Program Files\\VX-NL48\\uninstall.exe" /S
wait_until gone "$dir"
wait_until gone "$menu"
for _ in $(seq 50); do [ "$(listed)" = 0 ] && break; sleep 0.1; done
check "$([ -e "$dir" ] && echo left || echo gone)" gone "the program's folder"
check "$([ -e "$menu" ] && echo left || echo gone)" gone "the Start-menu folder"
check "$(listed)" 0 "entry in the list of programs after uninstalling"

[ $fail = 0 ] && echo "installer: ok"
exit $fail
