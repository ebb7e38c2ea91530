#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a bounded time on its corpus.
# Usage: run_fuzzer.sh NAME SECONDS OUTDIR SOURCES...
set -euo pipefail
name=$1 seconds=$2 out=$3; shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" "$@" -o "$out/$name"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp -r "$root/fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
"$out/$name" -max_total_time="$seconds" -artifact_prefix="$out/$name-" -print_final_stats=1 "$corpus" 2>&1 | tail -n 30
