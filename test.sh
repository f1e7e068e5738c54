#!/bin/bash
# Installs what is missing, builds, and runs every test (Windows tests under
# Wine, then the native fuzz targets). Extra arguments go to ctest, e.g. -R model.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/deps.sh || exit 1
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
export KQ_BUILD_DIR=$build
scripts/build.sh --with-native || exit 1
rc=0
ctest --test-dir "$build/win" -j2 --output-on-failure "$@" || rc=1
if [ -n "$(ctest --test-dir "$build/native" -N "$@" | sed -n 's/^Total Tests: //p' | grep -v '^0$')" ]; then
    ctest --test-dir "$build/native" -j2 --output-on-failure "$@" || rc=1
fi
exit $rc
