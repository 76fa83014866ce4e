#!/bin/sh
# Builds vorka and shows it at work: a new disk from the default template, a file added and
# listed, and a NoDOS disk that boots a tiny XEX program without any DOS. Everything goes to out/.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKA_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target vorka
vorka=build/demo/vorka
mkdir -p out
rm -f out/demo.atr out/game.atr

run() {
    echo
    echo "\$ vorka $*"
    "$vorka" "$@" || echo "(exit code $?)"
}

# A program that sets the border colour and loops: $2000 LDA #$34; STA $02C8; JMP $2005.
printf '\377\377\000\040\007\040\251\064\215\310\002\114\005\040\340\002\341\002\000\040' \
    >out/colors.xex

run out/demo -a README.md
run out/demo -k TOOLS -p=TOOLS -a scripts/demo.sh -p= -l
run out/demo -i
run out/game -x out/colors.xex
run out/game -l
