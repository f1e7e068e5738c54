#!/bin/bash
# run-utility.sh BUILD_DIR [utility arguments...]
# Starts the virtual printer and the utility from BUILD_DIR/win/dist in a
# prefix of its own (real graphics driver), and cleans up everything it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
dist=$build/win/dist
prefix=$build/run-prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing is broadcast on the machine's network (the network page lists nothing here;
# ./run.sh --network is the way to try it).
export KQ_BROADCAST_ROUTE=none
WINE=/usr/lib/wine/wine64

xvfb_pid=
vp_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$vp_pid" ] && kill "$vp_pid" 2>/dev/null || true
    wineserver -k </dev/null >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    for n in $(seq 91 120); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
    done
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

"$root/tests/harness/wine-prefix.sh" boot "$prefix" x11

# The virtual printer plays the printer that the sample configuration describes,
# and the port tool registers its ports so the printer list shows them.
if [ -f "$dist/kqvprinter.exe" ] && [ -f "$dist/vprinter.json" ]; then
    state=$build/run-state
    mkdir -p "$state"
    (cd "$dist" && exec $WINE kqvprinter.exe --config vprinter.json --state-dir "Z:$state" </dev/null >"$build/vprinter.log" 2>&1) &
    vp_pid=$!
    # What the printers print becomes pictures (docs/virtual-printer.md, "Printing").
    for name in $(sed -n 's/^ *"name": "\([^"]*\)".*/\1/p' "$dist/vprinter.json"); do
        echo "Receipts of the virtual printer $name: $state/$name-receipts/ (one PNG per receipt)"
    done
    if [ -f "$dist/kqport.exe" ]; then
        for port in "NET 127.0.0.1 KQ-R80" "COM ZSDPRT001 KQ-R80 pipe://kq/ZSDPRT001" \
                    "COM ZSDPRT002 KQ-R58 pipe://kq/ZSDPRT002"; do
            # shellcheck disable=SC2086
            (cd "$dist" && $WINE kqport.exe add $port </dev/null >>"$build/vprinter.log" 2>&1) || true
        done
    fi
fi

# The outside tools of the add-port pages, installed where the maker's installers put them:
# the port assignment tool through App Paths, the Bluetooth connector in Program Files (x86),
# pointed at the Bluetooth printer of the sample configuration.
bin=$build/win/bin
if [ -f "$bin/ZymCa.exe" ] && [ -f "$bin/KQBluetoothConnector.exe" ]; then
    tools="$prefix/drive_c/Program Files/ZYMET/KQ Virtual Port Driver"
    connector="$prefix/drive_c/Program Files (x86)/ZYMET/KQ Bluetooth Connector"
    settings="$prefix/drive_c/ProgramData/ZYMET/KQBTConnector"
    mkdir -p "$tools" "$connector" "$settings"
    cp "$bin/ZymCa.exe" "$tools/"
    cp "$bin/KQBluetoothConnector.exe" "$connector/"
    [ -f "$settings/KQBTSetting.ini" ] ||
        printf '[VirtualPrinter]\r\nControl=127.0.0.1:9101\r\nPrinter=R58\r\n' >"$settings/KQBTSetting.ini"
    $WINE reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\ZymCa.exe' /v Path \
        /d 'C:\Program Files\ZYMET\KQ Virtual Port Driver' /f </dev/null >/dev/null 2>&1 || true
fi

cd "$dist"
wait_read=0
if [ $headless = 1 ] && [ $# -eq 0 ]; then
    # Nobody can choose in the printer selection dialog without a display: the
    # virtual printer's pipe port is opened directly, so the picture shows the
    # main window (status strip, menu beside the content pane, batch save strip).
    set -- /pZSDPRT001
    wait_read=1
fi
if [ $headless = 0 ]; then
    $WINE KQUtility.exe "$@"
    exit 0
fi

# One line to the virtual printer's control channel (docs/virtual-printer.md); prints the answer.
control=$(sed -n 's/^ *"control": "\([^"]*\)".*/\1/p' "$dist/vprinter.json" 2>/dev/null | head -n 1)
vp_control() {
    [ -n "$control" ] || return 1
    exec 5<>"/dev/tcp/${control%:*}/${control##*:}" 2>/dev/null || return 1
    printf '%s\n' "$1" >&5
    local line=
    read -r -t 5 line <&5 || true
    exec 5>&-
    printf '%s\n' "${line%$'\r'}"
}
# The picture waits (at most 40 s) until the main window ("KQUtility Ver. ...") is shown and
# no communication dialog is open. Opened on the virtual printer, the memory-switch screen reads
# the printer's values when it is shown, behind that dialog: then the picture also waits for the
# read of the last switch (GS ( E, function 4, switch 8) to reach the printer, so that it shows
# the printer's values.
read_done() {
    [ $wait_read = 0 ] || [ -z "$vp_pid" ] && return 0
    local received
    received=$(vp_control received || true)
    grep -qiF '1D 28 45 02 00 04 08' <<<"$received"
}
$WINE KQUtility.exe "$@" </dev/null >"$build/utility.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    windows=$(xwininfo -root -tree 2>/dev/null || true)
    if grep -q '"KQ' <<<"$windows" && ! grep -q '"Communicating' <<<"$windows" && read_done; then
        break
    fi
    sleep 0.2
done
sleep 1 # the screen paints what it read
shot=$build/screenshot.png
import -window root "$shot"
echo "Screenshot of the utility: $shot"
