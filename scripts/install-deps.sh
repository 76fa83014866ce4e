#!/bin/sh
# Installs with apt-get the Debian packages the build needs, when missing and running as root.
# Usage: scripts/install-deps.sh [test|fuzz|windows]   ("test" adds what the test suite needs,
# "fuzz" what the libFuzzer targets need: clang and its fuzzer runtime, "windows" what the cross
# build of vorka.exe and its tests under Wine need)
set -eu
packages="cmake g++ cc65 libncurses-dev libsimpleini-dev nlohmann-json3-dev"
case "${1:-}" in
    test) packages="$packages libgtest-dev" ;;
    fuzz) packages="$packages clang libclang-rt-14-dev" ;;
    windows) packages="cmake cc65 g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev wine wine64" ;;
esac
missing=""
for package in $packages; do
    dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing (run as root to install them with apt-get)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
