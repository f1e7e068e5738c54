#!/bin/bash
# wine-desktop.sh start|stop PREFIX
# Keeps the desktop process of the prefix's default desktop (the one every
# test program uses) alive for the test run, so that Wine does not start it
# again for every GUI test. Under the null graphics driver programs need no
# desktop process at all and this costs nothing; with a real display it saves
# about a second per GUI test.
set -eu
action=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The explorer processes that serve this prefix's default desktop. wine64
# starts explorer through start.exe, so $! would name the wrong process.
desktop_pids() {
    local p
    for p in $(pgrep -f 'explorer.exe /desktop' || true); do
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" &&
            tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q '/desktop=Default'; then
            echo "$p"
        fi
    done
}

case "$action" in
start)
    [ -n "$(desktop_pids)" ] && exit 0
    setsid /usr/lib/wine/wine64 explorer.exe /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 &
    ;;
stop)
    for p in $(desktop_pids); do kill "$p" 2>/dev/null || true; done
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
