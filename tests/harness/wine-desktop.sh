#!/bin/bash
# wine-desktop.sh start|stop PREFIX
# Keeps one background GUI process alive for the test run, so that Wine's
# desktop process is not restarted for every GUI test.
set -eu
action=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pidfile="$prefix.desktop.pid"
case "$action" in
start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    setsid /usr/lib/wine/wine64 explorer.exe /desktop=kqtest,1024x768 </dev/null >/dev/null 2>&1 &
    echo $! >"$pidfile"
    ;;
stop)
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
    ;;
esac
