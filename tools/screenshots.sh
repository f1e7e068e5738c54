#!/bin/bash
# Saves a PNG of every dialog and window of the shell for people to look at,
# of every setting screen against a virtual printer and the batch save writing
# their changes while the printer restarts (kq_screen_shots.exe), the
# receipt the virtual printer made of the printer test screen's test page, and
# the main window once more on a screen of 144 pixels per logical inch (in a
# prefix of its own: Wine reads the scale from the prefix's registry).
# tools/screenshots.sh [OUTPUT_FOLDER]   (default: $KQ_BUILD_DIR/screenshots)
# Needs a built tree (kq_screenshots.exe) and ImageMagick's convert.
# Every dialog is made by its own class and initialised as the utility does;
# beside each picture a .txt file lists the texts, list columns and control
# states the program read from its windows (tools/shots.h). The programs run
# in a Wine prefix of the picture command's own ($build/win/shots-prefix), whose
# every process (the virtual printer, outside tools, Wine's services) is
# stopped before the command ends, whatever happened.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
out=${1:-$build/screenshots}
case "$out" in /*) ;; *) out=$PWD/$out ;; esac
prefix=$build/win/shots-prefix
p144=$build/win/shots-x11-dpi144
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$build" "$build/win/dist/KQUtility.exe"
# The programs take KQ_BUILD_DIR as the Windows tree, as they do under ctest.
export KQ_BUILD_DIR=$build/win
# The network page broadcasts nothing on the machine's network.
export KQ_BROADCAST_ROUTE=none
exe=$build/win/bin/kq_screenshots.exe
[ -f "$exe" ] || cmake --build "$build/win" --target kq_screenshots
screens=$build/win/bin/kq_screen_shots.exe
[ -f "$screens" ] || cmake --build "$build/win" --target kq_screen_shots
mkdir -p "$out"
vpdir=$(mktemp -d)
vprinter="$root/tests/harness/vprinter.sh"
# A loopback address of this run for the virtual printer's control channel.
control=127.78.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1)):9111
xvfb=""
cleanup() {
    KQ_BUILD_DIR=$build "$vprinter" stop "$prefix" "$vpdir/vp.pid" "$control" >/dev/null 2>&1 || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    "$root/tests/harness/wine-prefix.sh" stop "$prefix"
    "$root/tests/harness/wine-prefix.sh" stop "$p144"
    rm -rf "$vpdir"
}
trap cleanup EXIT
"$root/tests/harness/wine-prefix.sh" boot "$prefix"
winout=$(WINEPREFIX=$prefix /usr/lib/wine/wine64 winepath -w "$out" 2>/dev/null </dev/null)
# The serial page's port assignment tool, so that its wait dialog can be shown.
"$root/tests/harness/outside-tools.sh" "$prefix" "$control" "$build/win/bin"
# A virtual printer with a local port for each add-port page, so that the pages list some.
cat >"$vpdir/vprinter.json" <<JSON
{"control": "$control", "state_dir": ".", "printers": [{"name": "R80", "model": "KQ-R80",
 "ports": ["pipe://kq/SERIAL1", "pipe://kq/SERIAL2", "pipe://kq/LPT1", "pipe://kq/USB1",
           "pipe://kq/BT1"]}]}
JSON
KQ_BUILD_DIR=$build "$vprinter" start "$prefix" "$vpdir/vprinter.json" "$vpdir/vp.pid" "$control" ||
    echo "no virtual printer: the port pages list nothing" >&2
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$exe" "$winout" </dev/null || echo "some pictures failed" >&2
KQ_BUILD_DIR=$build "$vprinter" stop "$prefix" "$vpdir/vp.pid" "$control"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/lib/wine/wine64 "$screens" "$winout" </dev/null || echo "some setting screen pictures failed" >&2
# The null driver's screen is 1024 by 768, too small for the main window at
# 144 dpi (1387 by 960): that picture is taken on an Xvfb screen of its own.
shot144() {
    local display=""
    for n in $(seq 121 160); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
    done
    [ -n "$display" ] || return 1
    Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    local rc=0
    DISPLAY=$display "$root/tests/harness/wine-prefix.sh" boot "$p144" x11 144 || rc=1
    [ $rc = 0 ] && { DISPLAY=$display "$root/tests/harness/wine-run.sh" "$p144" "$exe" "$winout" \
        --main-only </dev/null >/dev/null 2>&1 || rc=1; }
    "$root/tests/harness/wine-prefix.sh" stop "$p144"
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
    return $rc
}
shot144 || echo "the 144 dpi picture failed" >&2
for f in "$out"/*.bmp; do
    # Without -alpha off the text comes out transparent.
    convert "$f" -alpha off "${f%.bmp}.png" && rm -f "$f"
done
ls "$out"/*.png
