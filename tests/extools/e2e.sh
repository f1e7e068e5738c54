#!/bin/bash
# e2e.sh TEST: runs one test of extools_e2e_tests.exe in a Wine prefix booted
# for it (tests/harness/run-in-prefix.sh) and removes the prefix afterwards:
# the test stops the print spooler and installs a service, which the shared
# prefix must not see, and the next run must not find.
# Run by ctest from the bin folder.
set -u
filter=$1
prefix=$KQ_BUILD_DIR/extools-e2e/$filter.$$
harness=$KQ_SOURCE_DIR/tests/harness
cleanup() {
    # Stops the prefix's server also when the run was cut short.
    "$harness/wine-prefix.sh" stop "$prefix" </dev/null >/dev/null 2>&1
    rm -rf "$prefix" "$prefix.lock" "$prefix.keeper.pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$(dirname "$prefix")"
"$harness/run-in-prefix.sh" "$prefix" "" "$(pwd)/extools_e2e_tests.exe" \
    --gtest_filter="EndToEnd.$filter" </dev/null
