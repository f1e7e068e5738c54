#!/bin/bash
# Every script a person runs that needs a build says how to make one when the build folder is
# missing (or lacks what the script runs), exits non-zero, and has started nothing: no prefix,
# no namespace, no build.
#   need_build_test.sh SOURCE_DIR
set -u
src=$1
scratch=$(mktemp -d /tmp/kq-need-build.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
none=$scratch/none
hint="run ./run.sh or ./test.sh first"
fail=0

# NAME COMMAND...: run with a build folder that does not exist.
expect_hint() {
    local name=$1 out=$scratch/out rc
    shift
    KQ_BUILD_DIR=$none timeout 60 "$@" </dev/null >"$out" 2>&1
    rc=$?
    if [ $rc != 0 ] && [ $rc != 124 ] && grep -qF "$hint" "$out" && [ ! -e "$none" ]; then
        echo "ok   $name"
    else
        echo "FAIL $name (exit $rc; $([ -e "$none" ] && echo "made $none" || echo "made nothing"))"
        sed 's/^/     /' "$out" | tail -n 10
        fail=1
    fi
    rm -rf "$none"
}

expect_hint "run.sh --no-build" "$src/run.sh" --no-build
expect_hint "run.sh --no-build --printer-only" "$src/run.sh" --no-build --printer-only
expect_hint "scripts/run-network.sh" "$src/scripts/run-network.sh" "$none"
expect_hint "bench/run.sh --no-build" "$src/bench/run.sh" --no-build model
expect_hint "bench/startup_bench.sh" "$src/bench/startup_bench.sh" 1
expect_hint "bench/setup_responsiveness_bench.sh" "$src/bench/setup_responsiveness_bench.sh"
# The network benchmarks stop before making any namespace (they need root for that anyway).
expect_hint "bench/vpnet_discovery.sh" "$src/bench/vpnet_discovery.sh" 2 1
expect_hint "bench/netpage_discovery.sh" "$src/bench/netpage_discovery.sh" 2
expect_hint "bench/fleet_apply.sh" "$src/bench/fleet_apply.sh" 2 1 10
expect_hint "tools/screenshots.sh" "$src/tools/screenshots.sh" "$scratch/shots"
expect_hint "tests/harness/vprinter.sh start" "$src/tests/harness/vprinter.sh" start \
    "$scratch/prefix" "$src/data/vprinter.json" "$scratch/vp.pid" 127.0.0.1:1
expect_hint "tests/harness/wine-run.sh" "$src/tests/harness/wine-run.sh" "$scratch/prefix" \
    "$none/win/bin/model_query_bench.exe"
[ -e "$scratch/prefix" ] && { echo "FAIL a prefix was made"; fail=1; }
exit $fail
