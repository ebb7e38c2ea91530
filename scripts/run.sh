#!/usr/bin/env bash
# Builds the program and runs it against simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec bash scripts/demo.sh "$@"
