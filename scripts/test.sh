#!/usr/bin/env bash
# Builds everything and runs every test: once as built, once with AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded parts once more with ThreadSanitizer, and the
# Windows build's tests under Wine.
# Tests that open sockets make their own network namespaces; nothing they send leaves them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/build.sh

echo "== the sources' form (.clang-format)"
bash scripts/format.sh --check

echo "== tests"
(cd build && ctest --output-on-failure -j2 --timeout 600)

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j2 --timeout 600 -LE slow)

echo "== threaded parts with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=thread >/dev/null
cmake --build build-tsan --target discovery_tests ui_tests link_tests terminal_tests history_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/sanitizers/tsan.supp" \
    ctest --output-on-failure -j2 --timeout 600 -L threaded)

echo "== the Windows build, its tests under Wine"
bash scripts/build-windows.sh
(cd build-win && ctest --output-on-failure --timeout 600)
