#!/bin/bash
# wine-prefix.sh boot|stop PREFIX [null|x11]
# boot: create and boot a private prefix once, keep its wineserver running.
# stop: stop that prefix's wineserver.
# Every stream is detached: wineserver and Wine's services inherit them, and a
# caller waiting for end-of-file (ctest, $(...), a pipe) would hang otherwise.
set -eu
action=$1
prefix=$2
graphics=${3:-null}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64

case "$action" in
boot)
    mkdir -p "$prefix"
    exec 9>"$prefix.lock"
    flock 9
    wineserver -p </dev/null >/dev/null 2>&1 || true
    if [ ! -f "$prefix/.kq-booted" ]; then
        $WINE wineboot -i </dev/null >/dev/null 2>&1
        if [ "$graphics" = null ]; then
            $WINE reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
        fi
        # Without a window manager Wine would wait at every GUI exit and draw its own caption.
        $WINE reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
        touch "$prefix/.kq-booted"
    fi
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 boot|stop PREFIX [null|x11]" >&2
    exit 2
    ;;
esac
