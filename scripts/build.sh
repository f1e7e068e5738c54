#!/bin/bash
# Configures (once) and builds the Windows tree and the native fuzz tree.
# KQ_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
if [ ! -f "$build/win/build.ninja" ]; then
    cmake -S "$root" -B "$build/win" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
fi
cmake --build "$build/win"
if [ "${1:-}" = --with-native ]; then
    if [ ! -f "$build/native/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$root" -B "$build/native" -G Ninja -DKQ_NATIVE=ON >/dev/null
    fi
    cmake --build "$build/native"
fi
