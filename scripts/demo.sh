#!/bin/sh
# Builds vorka and shows it at work on a disk image made for the demo in out/.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target vorka
vorka=build/release/vorka
mkdir -p out
rm -f out/demo.atr

echo "== vorka -h"
"$vorka" -h
echo "== vorka demo -c=?"
"$vorka" out/demo -c=?
