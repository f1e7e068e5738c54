#!/bin/bash
# The virtual printer's state_dir: %NAME% environment variables are expanded (no
# folder named after the variable appears) and a relative folder is relative to the
# configuration file's folder, whatever the working folder.
#   vprinter_state_dir_test.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR: the Windows tree, build/win)
set -u
src=$1
build=$(cd "$2/.." && pwd)
scratch=$(mktemp -d /tmp/kq-vp-state.XXXXXX)
prefix=$scratch/prefix
fail=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}
cleanup() {
    WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
addr=127.79.$(($$ / 250 % 250 + 1)).$(($$ % 250 + 1)):9101
run() { # STATE_DIR: starts the printer with that state_dir from the scratch folder, then stops it
    mkdir -p "$scratch/conf"
    cat >"$scratch/conf/vprinter.json" <<JSON
{"control": "$addr", "state_dir": "$1", "printers": [{"name": "R80", "model": "KQ-R80",
 "ports": ["pipe://kq/STATEDIR$$"]}]}
JSON
    (cd "$scratch" && KQ_BUILD_DIR=$build "$src/tests/harness/vprinter.sh" start "$prefix" \
        "$scratch/conf/vprinter.json" "$scratch/vp.pid" "$addr") || return 1
    KQ_BUILD_DIR=$build "$src/tests/harness/vprinter.sh" stop "$prefix" "$scratch/vp.pid" "$addr"
}

export KQ_VP_STATE_TEST='Z:'${scratch//\//\\}'\expanded'
run '%KQ_VP_STATE_TEST%\\printers'
check "starts with a %NAME% state folder" [ $? = 0 ]
check "the variable is expanded" [ -d "$scratch/expanded/printers" ]
check "no folder named after the variable" [ -z "$(find "$scratch" -name '*KQ_VP_STATE_TEST*')" ]

run 'relative-state'
check "starts with a relative state folder" [ $? = 0 ]
check "relative to the configuration's folder" [ -d "$scratch/conf/relative-state" ]
check "not relative to the working folder" [ ! -e "$scratch/relative-state" ]
exit $fail
