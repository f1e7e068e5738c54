#!/bin/bash
# Runs the virtual printer from the Linux side (benchmarks, ./run.sh, scripts).
#   vprinter.sh start PREFIX CONFIG PIDFILE [CONTROL]  start kqvprinter.exe, wait until ready
#   vprinter.sh stop PREFIX PIDFILE [CONTROL]          quit it (kill after 5 s)
#   vprinter.sh ctl LINE [CONTROL]                     send one control line, print the answer
# CONTROL is the control channel's HOST:PORT (default 127.0.0.1:9101; it must
# match the "control" member of CONFIG). kqvprinter.exe is taken from
# KQ_BUILD_DIR/win/bin (default build/win/bin).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac

ctl() { # LINE HOST:PORT
    local host=${2%:*} port=${2##*:} reply
    { exec 7<>"/dev/tcp/$host/$port"; } 2>/dev/null || return 1
    printf '%s\n' "$1" >&7
    IFS= read -r -t 5 reply <&7 || { exec 7>&-; return 1; }
    exec 7>&-
    printf '%s\n' "$reply"
}

action=${1:-}
case "$action" in
start)
    [ $# -ge 4 ] || { echo "usage: $0 start PREFIX CONFIG PIDFILE [CONTROL]" >&2; exit 2; }
    prefix=$2 config=$3 pidfile=$4 control=${5:-127.0.0.1:9101}
    # An empty or relative prefix would make Wine use ~/.wine or a folder of the caller's.
    case "$prefix" in
    /*) ;;
    *) echo "vprinter.sh: PREFIX must be an absolute path, not \"$prefix\"" >&2; exit 2 ;;
    esac
    exe=$build/win/bin/kqvprinter.exe
    # shellcheck source=scripts/need-build.sh
    . "$root/scripts/need-build.sh"
    need_build "$build" "$exe"
    "$root/tests/harness/wine-prefix.sh" boot "$prefix" || exit 1
    log=${pidfile%.pid}.log
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        setsid /usr/lib/wine/wine64 "$exe" --config "$(winepath -w "$config" 2>/dev/null || echo "$config")" \
        </dev/null >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 300); do
        if [ "$(ctl ping "$control")" = ok ]; then exit 0; fi
        kill -0 "$(cat "$pidfile")" 2>/dev/null || { cat "$log" >&2; exit 1; }
        sleep 0.05
    done
    echo "kqvprinter did not answer on $control" >&2
    kill "$(cat "$pidfile")" 2>/dev/null
    exit 1
    ;;
stop)
    [ $# -ge 3 ] || { echo "usage: $0 stop PREFIX PIDFILE [CONTROL]" >&2; exit 2; }
    pidfile=$3 control=${4:-127.0.0.1:9101}
    [ -f "$pidfile" ] || exit 0
    pid=$(cat "$pidfile")
    ctl quit "$control" >/dev/null
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$pidfile"; exit 0; }
        sleep 0.05
    done
    kill "$pid" 2>/dev/null
    rm -f "$pidfile"
    ;;
ctl)
    [ $# -ge 2 ] || { echo "usage: $0 ctl LINE [CONTROL]" >&2; exit 2; }
    ctl "$2" "${3:-127.0.0.1:9101}"
    ;;
*)
    echo "usage: $0 start|stop|ctl ..." >&2
    exit 2
    ;;
esac
