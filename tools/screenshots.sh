#!/bin/bash
# Saves a PNG of every dialog and window of the shell for people to look at.
# tools/screenshots.sh [OUTPUT_FOLDER]   (default: $KQ_BUILD_DIR/screenshots)
# Needs a built tree (kq_screenshots.exe) and ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
out=${1:-$build/screenshots}
case "$out" in /*) ;; *) out=$PWD/$out ;; esac
prefix=$build/win/wineprefix
exe=$build/win/bin/kq_screenshots.exe
[ -f "$exe" ] || cmake --build "$build/win" --target kq_screenshots
mkdir -p "$out"
"$root/tests/harness/wine-prefix.sh" boot "$prefix"
winout=$(WINEPREFIX=$prefix /usr/lib/wine/wine64 winepath -w "$out" 2>/dev/null </dev/null)
# A virtual printer with a local port for each add-port page, so that the pages list some.
vpdir=$(mktemp -d)
control=127.0.0.1:9111
cat >"$vpdir/vprinter.json" <<JSON
{"control": "$control", "state_dir": ".", "printers": [{"name": "R80", "model": "KQ-R80",
 "ports": ["pipe://kq/SERIAL1", "pipe://kq/SERIAL2", "pipe://kq/LPT1", "pipe://kq/USB1",
           "pipe://kq/BT1"]}]}
JSON
vprinter="$root/tests/harness/vprinter.sh"
"$vprinter" start "$prefix" "$vpdir/vprinter.json" "$vpdir/vp.pid" "$control" ||
    echo "no virtual printer: the port pages list nothing" >&2
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$exe" "$winout" </dev/null || echo "some pictures failed" >&2
"$vprinter" stop "$prefix" "$vpdir/vp.pid" "$control"
rm -rf "$vpdir"
for f in "$out"/*.bmp; do
    # Without -alpha off the text comes out transparent.
    convert "$f" -alpha off "${f%.bmp}.png" && rm -f "$f"
done
ls "$out"/*.png
