#!/bin/bash
# Installs what is missing, builds the installation folder and starts the
# utility there under Wine against the virtual printer. With a display it
# simply runs; without one it runs on Xvfb, saves a screenshot under build/,
# prints its path, closes the utility and ends. `./run.sh --help` lists the options.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

usage() {
    cat <<'EOF'
usage: ./run.sh [OPTIONS] [--] [UTILITY SWITCHES...]
  (no option)      build, start the virtual printer and the utility (switches go to the utility,
                   e.g. ./run.sh /mR /rtcp://127.0.0.1:9100; see docs/command-line.md)
  --printer-only   build and start only the virtual printer, in a Wine prefix of its own;
                   control lines typed on standard input go to it (docs/virtual-printer.md)
  --network        the utility and three virtual network printers in network namespaces of
                   their own (root; scripts/run-network.sh): discovery, IP settings by hand
  --no-build       use the build as it is (no package check, no build)
  -h, --help       this text
KQ_BUILD_DIR=DIR chooses the build folder (default: build).
EOF
}

# Sets mode, build_first and utility_args from the command line.
parse_options() {
    mode=utility
    build_first=1
    while [ $# -gt 0 ]; do
        case $1 in
        --printer-only) mode=printer ;;
        --network) mode=network ;;
        --no-build) build_first=0 ;;
        -h | --help) usage; exit 0 ;;
        --) shift; break ;;
        --*) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) break ;;
        esac
        shift
    done
    utility_args=("$@")
}

build_folder() {
    build=${KQ_BUILD_DIR:-$root/build}
    case "$build" in /*) ;; *) build=$root/$build ;; esac
    export KQ_BUILD_DIR=$build
}

# The build prints its steps only when something fails (the log keeps them).
build_quietly() {
    scripts/deps.sh
    local log=$build/build.log
    mkdir -p "$build"
    echo "Building in $build (log: $log) ..."
    if ! scripts/build.sh >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "run.sh: the build failed; the whole log is $log" >&2
        exit 1
    fi
}

parse_options "$@"
build_folder
[ $build_first = 1 ] && build_quietly
if [ $mode = printer ]; then
    exec scripts/run-utility.sh --printer-only "$build"
fi
if [ $mode = network ]; then
    exec scripts/run-network.sh "$build" ${utility_args[@]+"${utility_args[@]}"}
fi
exec scripts/run-utility.sh "$build" ${utility_args[@]+"${utility_args[@]}"}
