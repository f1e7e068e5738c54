#!/bin/bash
# run-utility.sh [--printer-only] BUILD_DIR [utility arguments...]
# Starts the virtual printer and the utility from BUILD_DIR/win/dist in a
# prefix of its own (real graphics driver), and cleans up everything it started.
# --printer-only starts the virtual printer alone (prefix BUILD_DIR/printer-prefix)
# and passes the control lines read from standard input to it.
# Each prefix serves one run at a time; a second run is refused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=utility
if [ "${1:-}" = --printer-only ]; then
    mode=printer
    shift
fi
build=${1:?usage: run-utility.sh [--printer-only] BUILD_DIR [utility arguments...]}
shift
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
dist=$build/win/dist
need_build "$build" "$dist/KQUtility.exe" "$dist/kqvprinter.exe" "$dist/vprinter.json"

if [ $mode = printer ]; then
    prefix=$build/printer-prefix state=$build/printer-state vp_log=$build/printer.log
else
    prefix=$build/run-prefix state=$build/run-state vp_log=$build/vprinter.log
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing is broadcast on the machine's network (the network page lists nothing here;
# ./run.sh --network is the way to try it).
export KQ_BROADCAST_ROUTE=none
WINE=/usr/lib/wine/wine64
config=$dist/vprinter.json
control=$(sed -n 's/^ *"control": "\([^"]*\)".*/\1/p' "$config" | head -n 1)
control=${control:-127.0.0.1:9101}

say() { echo "run.sh: $*" >&2; }

xvfb_pid=
vp_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    if [ -n "$vp_pid" ] && kill -0 "$vp_pid" 2>/dev/null; then
        vp_ctl quit >/dev/null 2>&1 || true
        for _ in $(seq 40); do kill -0 "$vp_pid" 2>/dev/null || break; sleep 0.05; done
        kill "$vp_pid" 2>/dev/null || true
    fi
    wineserver -k </dev/null >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$prefix.run-pid"
}

# One run per prefix: a second one would share its wineserver, printer and logs.
# Descriptor 8 holds the lock; nothing started below inherits it.
take_prefix() {
    exec 8>"$prefix.run-lock"
    if ! flock -n 8; then
        say "another run (pid $(cat "$prefix.run-pid" 2>/dev/null || echo '?')) is using the" \
            "Wine prefix $prefix; wait until it ends, or give this run a build folder of its" \
            "own (KQ_BUILD_DIR=DIR)"
        exit 1
    fi
    echo $$ >"$prefix.run-pid"
    trap cleanup EXIT
}

# One line to the virtual printer's control channel; prints the answer.
vp_ctl() { "$root/tests/harness/vprinter.sh" ctl "$1" "$control" 8>&-; }

start_xvfb_if_headless() {
    headless=0
    [ -z "${DISPLAY:-}" ] || return 0
    headless=1
    local display=
    for n in $(seq 91 120); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
    done
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp </dev/null >/dev/null 2>&1 8>&- &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Starts the virtual printer of the sample configuration and waits until it serves every
# port (its "control on" line); a printer that ends instead is reported with its own words.
start_printer() {
    mkdir -p "$state"
    (cd "$dist" && exec $WINE kqvprinter.exe --config vprinter.json --state-dir "Z:$state" \
        </dev/null >"$vp_log" 2>&1 8>&-) &
    vp_pid=$!
    local rc=0
    for _ in $(seq 600); do
        grep -q 'printer(s), control on' "$vp_log" 2>/dev/null && return 0
        if ! kill -0 "$vp_pid" 2>/dev/null; then
            wait "$vp_pid" || rc=$?
            vp_pid=
            say "the virtual printer did not start (exit code $rc):"
            sed 's/^/  /' "$vp_log" >&2
            exit 1
        fi
        sleep 0.05
    done
    say "the virtual printer did not start within 30 s (log: $vp_log)"
    exit 1
}

# What the printers print becomes pictures (docs/virtual-printer.md, "Printing").
print_receipt_folders() {
    for name in $(sed -n 's/^ *"name": "\([^"]*\)".*/\1/p' "$config"); do
        echo "Receipts of the virtual printer $name: $state/$name-receipts/ (one PNG per receipt)"
    done
}

# The ports of the configuration, as kqport add arguments: each TCP address as NET, each
# ZSDPRT pipe as COM with that pipe as its device path, with the model of its printer.
config_ports() {
    awk '
        match($0, /"model": "[^"]*"/) { model = substr($0, RSTART + 10, RLENGTH - 11) }
        {
            line = $0
            while (match(line, /"(tcp:\/\/[0-9.]+|pipe:\/\/kq\/ZSDPRT[0-9]+)"/)) {
                device = substr(line, RSTART + 1, RLENGTH - 2)
                line = substr(line, RSTART + RLENGTH)
                if (device ~ /^tcp/) print "NET " substr(device, 7) " " model
                else print "COM " substr(device, 11) " " model " " device
            }
        }' "$config"
}

# Registers the printer's ports so the printer list shows them; kqport's refusals are shown.
register_ports() {
    local port out
    [ -f "$dist/kqport.exe" ] || return 0
    while IFS= read -r port; do
        # shellcheck disable=SC2086
        if ! out=$(cd "$dist" && $WINE kqport.exe add $port </dev/null 2>&1 8>&-); then
            say "kqport add $port: ${out//$'\r'/}"
        elif [ -n "$out" ]; then
            say "kqport add $port: ${out//$'\r'/}"
        fi
    done < <(config_ports)
}

# The outside tools of the add-port pages, installed where the maker's installers put them.
install_outside_tools() {
    "$root/tests/harness/outside-tools.sh" "$prefix" "$control" "$build/win/bin" 8>&-
}

# The virtual printer alone: control lines from standard input until it ends.
serve_printer() {
    cat <<EOF
The virtual printer runs (Wine prefix $prefix, log $vp_log).
Control channel: $control. Type a control line (docs/virtual-printer.md, "Control channel"),
for example: printers | status 18 00 00 00 | receipts
From another terminal: tests/harness/vprinter.sh ctl 'status' $control
Ports: $(grep -oE '"(tcp|pipe)://[^"]*"' "$config" | tr -d '"' | tr '\n' ' ')
End with quit, Ctrl+D or Ctrl+C.
EOF
    local line answer
    while kill -0 "$vp_pid" 2>/dev/null; do
        if IFS= read -r -t 1 line; then
            [ -n "$line" ] || continue
            answer=$(vp_ctl "$line") || answer="(no answer)"
            printf '%s\n' "$answer"
            [ "$line" != quit ] || break
        elif [ $? -le 128 ]; then
            break # end of input
        fi
    done
    echo "The virtual printer is stopped."
}

# Utility with a display: it runs until the operator closes it; Wine's own diagnostics
# (a display it cannot open, say) reach the terminal.
run_with_display() {
    local rc=0
    WINEDEBUG=-all,err+winediag $WINE KQUtility.exe "$@" 8>&- || rc=$?
    if [ $rc != 0 ]; then
        say "KQUtility.exe ended with exit code $rc"
        xdpyinfo >/dev/null 2>&1 ||
            say "the display $DISPLAY cannot be opened; run without DISPLAY to use Xvfb"
    fi
    return $rc
}

# The picture waits (at most 40 s) until the main window ("KQUtility Ver. ...") is shown and
# no communication dialog is open. Opened on the virtual printer, the memory-switch screen reads
# the printer's values when it is shown, behind that dialog: then the picture also waits for the
# read of the last switch (GS ( E, function 4, switch 8) to reach the printer, so that it shows
# the printer's values.
read_done() {
    [ "$wait_read" = 0 ] && return 0
    local received
    received=$(vp_ctl received || true)
    grep -qiF '1D 28 45 02 00 04 08' <<<"$received"
}

# Utility on Xvfb: a screenshot once its window is up, or its exit code and what it said
# when it ended before that.
run_headless() {
    local log=$build/utility.log windows rc=0
    WINEDEBUG=-all,err+winediag $WINE KQUtility.exe "$@" </dev/null >"$log" 2>&1 8>&- &
    app_pid=$!
    for _ in $(seq 200); do
        kill -0 "$app_pid" 2>/dev/null || break
        windows=$(xwininfo -root -tree 2>/dev/null || true)
        if grep -q '"KQ' <<<"$windows" && ! grep -q '"Communicating' <<<"$windows" && read_done; then
            break
        fi
        sleep 0.2
    done
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid" || rc=$?
        app_pid=
        say "KQUtility.exe ended before its window appeared, with exit code $rc"
        [ -s "$log" ] && sed 's/\r$//; s/^/  /' "$log" >&2
        return $((rc == 0 ? 1 : rc))
    fi
    sleep 1 # the screen paints what it read
    local shot=$build/screenshot.png
    import -window root "$shot"
    echo "Screenshot of the utility: $shot"
}

take_prefix
if [ $mode = printer ]; then
    "$root/tests/harness/wine-prefix.sh" boot "$prefix" null 8>&-
    start_printer
    print_receipt_folders
    serve_printer
    exit 0
fi
start_xvfb_if_headless
"$root/tests/harness/wine-prefix.sh" boot "$prefix" x11 8>&-
start_printer
print_receipt_folders
register_ports
install_outside_tools

cd "$dist"
wait_read=0
if [ $headless = 0 ]; then
    run_with_display "$@"
    exit
fi
if [ $# -eq 0 ]; then
    # Nobody can choose in the printer selection dialog without a display: the
    # virtual printer's pipe port is opened directly, so the picture shows the
    # main window (status strip, menu beside the content pane, batch save strip).
    set -- /pZSDPRT001
    wait_read=1
fi
run_headless "$@"
