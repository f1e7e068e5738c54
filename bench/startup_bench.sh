#!/bin/bash
# Start-up benchmark: KQUtility.exe vs a program that only shows one dialog.
#   bench/startup_bench.sh [RUNS]        (default 10 per series, after one warm-up round)
# Needs the targets startup_bench and kq_dist built in KQ_BUILD_DIR (default build):
#   cmake --build $KQ_BUILD_DIR/win --target startup_bench
# Boots a private Wine prefix, runs startup_bench.exe from the build's bin folder
# and stops the prefix's wineserver, and everything it started, at the end.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
bin=$build/win/bin
prefix=$build/win/startbench-prefix
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$build" "$bin/startup_bench.exe" "$bin/startup_min_dialog.exe" "$bin/kqvprinter.exe" \
    "$build/win/dist/KQUtility.exe"

stop() { "$root/tests/harness/wine-prefix.sh" stop "$prefix"; }
trap stop EXIT
fresh=1
[ -f "$prefix/.kq-booted" ] && fresh=0
"$root/tests/harness/wine-prefix.sh" boot "$prefix" || exit 1
if [ $fresh = 1 ]; then
    # The null graphics driver is set after the first boot started the server:
    # until the server restarts, no window can be created in a new prefix.
    stop
    "$root/tests/harness/wine-prefix.sh" boot "$prefix" || exit 1
fi

# Into a file, not a pipe: Wine processes would inherit and hold the pipe open.
out=$build/win/startup_bench.out
cd "$bin" || exit 1
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 ./startup_bench.exe "$@" </dev/null >"$out" 2>&1
rc=$?
tr -d '\r' <"$out"
exit $rc
