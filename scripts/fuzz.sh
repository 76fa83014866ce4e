#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang (in build/fuzz) and runs each for a while.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 seconds each, every target)
#
# Each target starts from its seeds (made by the fixture builders at build time), the real disks
# of the shared corpus (read in place) and what earlier runs found (build/fuzz/corpus/TARGET).
# A finding is written to build/fuzz/findings/TARGET/; copy it into tests/fuzz/crashes/TARGET/
# with its fix, where it runs in every build as a ctest case.
# VORKA_FUZZ_CHECKS=0 runs the engine targets without the consistency checkers.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"disk_image dos2_fs sparta_fs dos4_fs dosxe_fs boot_fs xex nodos_builder menu_text
    loading_picture settings zx02_decode"}
scripts/install-deps.sh fuzz

build=build/fuzz
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKA_FUZZ=ON -DVORKA_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ $launcher >/dev/null
cmake --build "$build" -j "$(nproc)"

corpus=../shared/corpus
# The corpus folders each target starts from (the rest are other formats).
corpus_of() {
    case $1 in
        disk_image) echo "$corpus" ;;
        dos2_fs) echo "$corpus/atr-dos1 $corpus/atr-dos2 $corpus/atr-dos2-variants" \
            "$corpus/atr-mydos $corpus/atr-loader $corpus/atr-damaged" ;;
        sparta_fs) echo "$corpus/atr-sparta $corpus/atr-damaged" ;;
        boot_fs) echo "$corpus/atr-boot $corpus/atx $corpus/cas" ;;
        xex | nodos_builder) echo "$corpus/xex" ;;
    esac
}
# Inputs longer than this are cut: large disks only slow the mutations down.
max_len_of() {
    case $1 in
        *_fs | disk_image) echo 300000 ;;
        xex) echo 65536 ;;
        nodos_builder) echo 16386 ;;
        *) echo 8192 ;;
    esac
}

status=0
summary=""
for target in $targets; do
    found="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$found" "$findings"
    log="$build/fuzz-$target.log"
    dirs="$found $build/fuzz-seeds/$target"
    for dir in $(corpus_of "$target"); do
        [ -d "$dir" ] && dirs="$dirs $dir"
    done
    echo "fuzzing $target for $seconds s"
    # shellcheck disable=SC2086
    if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" \
        -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/" $dirs >"$log" 2>&1; then
        status=1
        echo "  FINDING in $target: see $log and $findings/"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    summary="$summary$(printf '%-16s %10s runs  %s' "$target" "${runs:-?}" "$coverage")
"
done
printf '\n%s' "$summary"
exit $status
