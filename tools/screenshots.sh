#!/bin/bash
# Saves a PNG of every dialog and window of the shell for people to look at,
# of every setting screen against a virtual printer (kq_screen_shots.exe), and
# the receipt the virtual printer made of the printer test screen's test page.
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
screens=$build/win/bin/kq_screen_shots.exe
[ -f "$screens" ] || cmake --build "$build/win" --target kq_screen_shots
mkdir -p "$out"
"$root/tests/harness/wine-prefix.sh" boot "$prefix"
winout=$(WINEPREFIX=$prefix /usr/lib/wine/wine64 winepath -w "$out" 2>/dev/null </dev/null)
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$exe" "$winout" </dev/null || echo "some pictures failed" >&2
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$screens" "$winout" </dev/null || echo "some setting screen pictures failed" >&2
for f in "$out"/*.bmp; do
    # Without -alpha off the text comes out transparent.
    convert "$f" -alpha off "${f%.bmp}.png" && rm -f "$f"
done
ls "$out"/*.png
