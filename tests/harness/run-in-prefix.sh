#!/bin/bash
# run-in-prefix.sh PREFIX DPI PROGRAM [ARGS...]
# Runs one Windows program in a Wine prefix of its own whose screen has DPI
# pixels per logical inch (Wine reads LogPixels from the prefix's registry,
# so a scale cannot share the test run's prefix), then stops that prefix's
# server. The program's exit code is the result.
set -u
prefix=$1
dpi=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" boot "$prefix" null "$dpi" || exit 1
"$here/wine-run.sh" "$prefix" "$@"
rc=$?
"$here/wine-prefix.sh" stop "$prefix"
exit $rc
