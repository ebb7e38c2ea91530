#!/usr/bin/env bash
# A sustained stream into the real terminal window: 60 s over TCP and a serial stream,
# each checked byte for byte. The figures (rates, memory) are printed, not judged.
# Usage: load_test.sh ROOT
set -euo pipefail
out=$(bash "$1/bench/run.sh" load 60 1000000 2>&1 | grep -E 'stream')
echo "$out"
[ "$(grep -c 'exact: yes' <<< "$out")" = 2 ] || { echo "FAIL: a stream did not arrive exactly"; exit 1; }
