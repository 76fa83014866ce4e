#!/bin/sh
# Cross-builds vorka.exe and its tests with MinGW-w64 and runs every test under Wine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
jobs=$(nproc)

# A Wine prefix that is fully set up before the tests start: without it the first runs crawl
# or hang while Wine builds it. A server that is running already is fine.
wineserver -p >/dev/null 2>&1 || true
wineboot -i >/dev/null 2>&1

cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKA_TESTS=ON
cmake --build build/windows -j "$jobs"
WINEDEBUG=-all ctest --test-dir build/windows -j "$jobs" --output-on-failure
