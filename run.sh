#!/bin/bash
# Installs what is missing, builds the installation folder and starts the
# utility there under Wine against the virtual printer. With a display it
# simply runs; without one it runs on Xvfb, saves a screenshot under build/,
# prints its path, closes the utility and ends.
# ./run.sh --network: the utility and virtual network printers in network
# namespaces instead (scripts/run-network.sh; needs root).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/deps.sh
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
export KQ_BUILD_DIR=$build
scripts/build.sh
if [ "${1:-}" = --network ]; then
    shift
    exec scripts/run-network.sh "$build" "$@"
fi
exec scripts/run-utility.sh "$build" "$@"
