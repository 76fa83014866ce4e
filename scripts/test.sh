#!/bin/sh
# Builds vorka and its tests twice (plain and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test in both builds, then the Windows build of them under Wine, then fuzzes
# every fuzz target briefly (clang, libFuzzer).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKA_TESTS=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVORKA_SANITIZE=ON -DVORKA_TESTS=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize -j "$jobs" --output-on-failure

scripts/test-windows.sh

# A short run of each fuzz target (15 s each, 3 minutes in all), where clang can be had: the
# fuzzing build needs clang and its libFuzzer runtime, which only root can install. The disks
# that the engines' successful changes leave are judged by scripts/fuzz.sh, not in this short
# run (VORKA_FUZZ_CHECKS=0), which looks for crashes and errors.
if scripts/install-deps.sh fuzz && command -v clang++ >/dev/null 2>&1; then
    VORKA_FUZZ_CHECKS=${VORKA_FUZZ_CHECKS:-0} scripts/fuzz.sh 15
else
    echo "Fuzzing skipped: clang and libFuzzer are not installed"
fi
