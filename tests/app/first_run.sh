#!/usr/bin/env bash
# A new user's first run: the project's files as they stand, without any build. The
# pictures command builds what it runs and renders the windows; then the README's run
# command (headless, so that it needs no display). Each must build only what it runs (the
# program, the simulator, the picture tool), and the run must find both simulated devices.
# Usage: first_run.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
git -C "$src" ls-files -z | tar -C "$src" --null -T - -cf - | tar -C "$work" -xf -

fail=0
check() { if [ "$1" != "$2" ]; then echo "FAIL: $3: got [$1] want [$2]"; fail=1; fi; }

start=$(date +%s)
status=0
bash "$work/scripts/screenshots.sh" > "$work/pictures.log" 2>&1 || status=$?
echo "the pictures on a clean copy took $(( $(date +%s) - start )) s"
check "$status" 0 "exit status of the pictures command"
[ -s "$work/build/screenshots/main-window-selected.png" ] || { echo "FAIL: no pictures"; fail=1; }
[ $fail = 0 ] || cat "$work/pictures.log"

start=$(date +%s)
status=0
bash "$work/scripts/run.sh" --headless > "$work/run.log" 2>&1 || status=$?
echo "the first run took $(( $(date +%s) - start )) s"
check "$status" 0 "exit status of the run command"
check "$(grep -cE '^(192\.0\.2\.10|198\.51\.100\.20)	' "$work/run.log")" 2 "rows of the search"

# Every executable target of the build lands at the top of build/.
built=$(find "$work/build" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')
check "$built" "vxnl48 vxnl48-devsim vxnl48-screenshots " "executables built"

[ $fail = 0 ] && echo "first run: ok" || cat "$work/run.log"
exit $fail
