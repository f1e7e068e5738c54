#!/bin/bash
# The layer check passes a tree that keeps the layers and names every include
# that crosses one the wrong way.
set -u
script=$1
data=$2
fail=0
expect() { # expect TEXT: the bad tree's report names it
    grep -qF -- "$1" "$out" || { echo "missing from the report: $1"; fail=1; }
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

cmake -DROOT="$data/good" -P "$script" >"$out" 2>&1 || { echo "good tree refused:"; cat "$out"; fail=1; }

if cmake -DROOT="$data/bad" -P "$script" >"$out" 2>&1; then
    echo "bad tree accepted"
    fail=1
fi
expect 'fw/frame.h: includes "app/kqutil_app.h", but fw/ may not use app/'
expect 'standins/engines/engine.cpp: includes "vprinter/printer.h", but standins/ may not use vprinter/'
expect 'comm/dlg.cpp: "../app/res.h" climbs out of its folder'
expect 'comm/dlg.cpp: "resource.h" has no folder part'
expect 'select/list.cpp: includes "app/trace.h", but select/ may not use app/'
expect 'gadgets/: no place in the layer table'
for allowed in 'base/text.h' 'vprinter/protocol.h' 'select/list.h'; do
    if grep -qF "\"$allowed\"" "$out"; then echo "allowed include reported: $allowed"; fail=1; fi
done
[ $fail = 0 ] || cat "$out"
exit $fail
