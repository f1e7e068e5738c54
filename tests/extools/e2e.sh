#!/bin/bash
# e2e.sh TEST: runs one test of extools_e2e_tests.exe in a Wine prefix of its
# own, booted for it and removed afterwards (the test stops the print spooler
# and installs a service, which the shared prefix must not see).
# Run by ctest from the bin folder.
set -u
filter=$1
bin=$(pwd)
harness=$KQ_SOURCE_DIR/tests/harness
prefix=$KQ_BUILD_DIR/extools-e2e/$filter.$$
cleanup() {
    "$harness/wine-prefix.sh" stop "$prefix" </dev/null >/dev/null 2>&1
    rm -rf "$prefix" "$prefix.lock" "$prefix.keeper.pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$(dirname "$prefix")"
"$harness/wine-prefix.sh" boot "$prefix" </dev/null >/dev/null 2>&1 || { echo "FAIL: prefix boot"; exit 1; }
"$harness/wine-run.sh" "$prefix" "$bin/extools_e2e_tests.exe" --gtest_filter="EndToEnd.$filter" </dev/null
