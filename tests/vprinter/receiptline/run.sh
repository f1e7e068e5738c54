#!/bin/bash
# run.sh PREFIX: the receipt comparison table (compare.js) against a virtual
# printer of its own in the Wine prefix PREFIX. Needs what scripts/deps.sh
# installs: node, receiptline (in BUILD/receiptline) and rsvg-convert.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
# ctest passes the Windows tree's folder; the installed packages sit beside it.
[ -d "$build/win" ] || build=$(dirname "$build")
prefix=${1:-$build/win/wineprefix}
modules=$build/receiptline/node_modules
for need in node rsvg-convert; do
    command -v $need >/dev/null || { echo "$need is missing: run scripts/deps.sh"; exit 1; }
done
[ -f "$modules/receiptline/package.json" ] || { echo "receiptline is missing: run scripts/deps.sh"; exit 1; }

# An address of its own, outside the range the C++ test fixture hands out.
addr=127.200.23.1
control=$addr:9101
work=$(mktemp -d)
out=$build/receiptline-comparison
rm -rf "$out"
cleanup() {
    KQ_BUILD_DIR=$build "$root/tests/harness/vprinter.sh" stop "$prefix" "$work/vp.pid" "$control"
    rm -rf "$work"
}
trap cleanup EXIT
cat >"$work/vp.json" <<JSON
{
  "control": "$control",
  "state_dir": "state",
  "model_dir": "Z:$build/win/dist",
  "printers": [{"name": "R80", "model": "KQ-R80", "ports": ["tcp://$addr"],
                "customize": {"3": 6, "5": 0}}]
}
JSON
KQ_BUILD_DIR=$build "$root/tests/harness/vprinter.sh" start "$prefix" "$work/vp.json" "$work/vp.pid" "$control" || exit 1
node "$here/compare.js" --modules "$modules" --printer "$addr" --control "$control" --out "$out"
