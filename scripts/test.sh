#!/usr/bin/env bash
# Builds everything and runs every test. Tests that open sockets make their own network
# namespaces; nothing they send leaves them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600
