#!/bin/bash
# Runs setup_responsiveness_bench.exe in a Wine prefix booted for it and
# removed afterwards (the benchmark installs the outside tools' stand-ins and
# writes the real registry keys). KQ_BUILD_DIR chooses the build (default build).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
bin=$build/win/bin
prefix=$build/win/setupbench-prefix.$$
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$build" "$bin/setup_responsiveness_bench.exe" "$build/win/dist/KQUtility.exe"
cleanup() {
    "$root/tests/harness/wine-prefix.sh" stop "$prefix" </dev/null >/dev/null 2>&1
    rm -rf "$prefix" "$prefix.lock" "$prefix.keeper.pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
cd "$bin" || exit 1
export KQ_SOURCE_DIR=$root KQ_BUILD_DIR=$build/win
"$root/tests/harness/run-in-prefix.sh" "$prefix" "" "$bin/setup_responsiveness_bench.exe" </dev/null
