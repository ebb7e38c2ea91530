#!/usr/bin/env bash
# The console's conventions: --help on standard output with status 0, --version one line;
# words the program
# cannot take (an address that is no address among them) a usage error on standard error
# with status 2, before anything is opened. Usage: command_line.sh VXNL48
set -euo pipefail
. "$(dirname "$0")/../../scripts/netns_lib.sh"
enter_private_netns "$@"
vxnl48=$1
work=$(mktemp -d)
trap 'cleanup_netns; rm -rf --one-file-system "$work"' EXIT
fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }

status=0
"$vxnl48" --help > "$work/out" 2> "$work/err" || status=$?
check "$status" 0 "exit status of --help"
check "$(head -c 7 "$work/out")" "usage: " "--help on standard output"
check "$(grep -c -- '--help' "$work/out")" 1 "--help is listed"
check "$(cat "$work/err")" "" "standard error of --help"

status=0
"$vxnl48" --version > "$work/out" 2> "$work/err" || status=$?
check "$status" 0 "exit status of --version"
check "$(cat "$work/out")" "vxnl48 2.0.0.0" "--version, one line"

for words in "--tcp 192.0.2.300" "--tcp 192.0.2." "--tcp abc" "--tcp 1.2.3.4.5" "--tcp 08.1.1.1" "--tcp" \
    "--bogus" "--help more" "--version more"; do
    status=0
    # shellcheck disable=SC2086
    "$vxnl48" $words < /dev/null > "$work/out" 2> "$work/err" || status=$?
    check "$status" 2 "exit status of [$words]"
    check "$(head -c 7 "$work/err")" "usage: " "usage on standard error for [$words]"
    check "$(cat "$work/out")" "" "standard output for [$words]"
done

[ $fail = 0 ] && echo "command line: ok"
exit $fail
