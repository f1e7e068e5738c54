#!/bin/bash
# Network namespaces for tests with more than one host or with broadcasts.
#
# Source it and call, or run it as a command:
#   netns_setup COUNT            hosts n1..nCOUNT, each joined to one bridge namespace by a veth
#                                pair; host i gets 10.77.0.i/16 on its "eth0" and a default
#                                route on it (so 255.255.255.255 has a route); each host has its
#                                own WINEPREFIX whose wineserver runs inside the namespace.
#   netns_iface I ADDR/LEN       one more interface on host I (a macvlan on its eth0, so it has
#                                a MAC of its own on the shared segment) holding this one
#                                address: a simulated printer's address, or one it moves to
#   netns_addr I ADDR/LEN        one more address on host I's eth0
#   netns_exec I CMD...          CMD inside host I with its WINEPREFIX (and WINEDEBUG=-all)
#   netns_wine I PROGRAM ARGS... a Windows program inside host I
#   netns_teardown               stops the wineservers and every process in the namespaces,
#                                deletes the namespaces and the prefixes (the template they
#                                were copied from stays for the next run: netns_template)
#   netns_skip_unless_able       a test without root or iproute2 is skipped: exits with 77
#                                (the tests' SKIP_RETURN_CODE)
# After netns_setup: NETNS_TAG (unique per run), NETNS_DIR (scratch folder of this run),
# NETNS_NS[i] and NETNS_PREFIX[i]. netns_setup installs an EXIT trap that tears down, so
# nothing stays behind when a test fails; a caller with its own EXIT trap calls
# netns_teardown from it.
#
# Why one interface per printer address: Wine binds a datagram socket to the wildcard address,
# restricted to the interface that holds the address asked for. A printer whose address sits
# alone on its own interface therefore receives the broadcasts of that segment, and its replies
# leave with its own address as source, as they would from a real printer.
#
# Only 10.77.0.0/16 addresses are used, and only inside these namespaces. Nothing is added to
# the machine's own namespace: both ends of every veth pair are created inside the namespaces.
# Needs root.

NETNS_WINE=/usr/lib/wine/wine64
NETNS_HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
declare -a NETNS_NS NETNS_PREFIX NETNS_IFACES
NETNS_COUNT=0

netns_skip_unless_able() {
    if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
        echo "SKIP: network namespaces need root and iproute2"
        exit 77
    fi
}

netns_setup() {
    local count=$1 i ns
    [ "$(id -u)" = 0 ] || { echo "netns: needs root" >&2; return 1; }
    NETNS_TAG=kq$$x$RANDOM
    local base=${KQ_BUILD_DIR:-/tmp}
    NETNS_DIR=$base/netns/$NETNS_TAG
    mkdir -p "$NETNS_DIR"
    trap netns_teardown EXIT
    # A time-out or ^C ends the script through its EXIT trap too.
    trap 'exit 1' INT TERM HUP
    NETNS_BR=${NETNS_TAG}br
    NETNS_COUNT=$count
    ip netns add "$NETNS_BR" || return 1
    ip -n "$NETNS_BR" link set lo up
    ip -n "$NETNS_BR" link add br0 type bridge || return 1
    ip -n "$NETNS_BR" link set br0 up
    for ((i = 1; i <= count; i++)); do
        ns=${NETNS_TAG}n$i
        NETNS_NS[$i]=$ns
        NETNS_PREFIX[$i]=$NETNS_DIR/prefix$i
        ip netns add "$ns" || return 1
        ip -n "$ns" link set lo up
        ip link add eth0 netns "$ns" type veth peer name "p$i" netns "$NETNS_BR" || return 1
        ip -n "$NETNS_BR" link set "p$i" master br0
        ip -n "$NETNS_BR" link set "p$i" up
        ip -n "$ns" addr add "10.77.0.$i/16" dev eth0
        ip -n "$ns" link set eth0 up
        ip -n "$ns" route add default dev eth0
        # Each interface answers ARP for its own addresses only, so that a datagram for a
        # printer's address arrives on that printer's interface.
        ip netns exec "$ns" sysctl -qw net.ipv4.conf.all.arp_ignore=1 \
            net.ipv4.conf.all.arp_announce=2 >/dev/null
        NETNS_IFACES[$i]=0
    done
    netns_template "$base/netns" || return 1
    # Each host's prefix is a copy of the template, its wineserver and services started inside
    # the host's namespace. What a start says goes to a file (never a pipe: Wine's background
    # processes would hold it), shown when it fails.
    for ((i = 1; i <= count; i++)); do
        if ! "$NETNS_HARNESS_DIR/wine-prefix.sh" copy "${NETNS_PREFIX[$i]}" "$NETNS_TEMPLATE" ||
            ! ip netns exec "${NETNS_NS[$i]}" "$NETNS_HARNESS_DIR/wine-prefix.sh" boot \
                "${NETNS_PREFIX[$i]}" </dev/null >"$NETNS_DIR/boot$i.log" 2>&1; then
            echo "netns: the prefix of host $i did not boot:" >&2
            tail -n 20 "$NETNS_DIR/boot$i.log" >&2
            return 1
        fi
    done
}

# netns_template FOLDER: the booted prefix FOLDER/template that every host's prefix is copied
# from (wine-prefix.sh copy) in well under a second instead of a boot of about 14 s; booted once
# per folder and Wine version (wine-prefix.sh template). What its boot says goes to a file.
netns_template() {
    NETNS_TEMPLATE=$1/template
    mkdir -p "$1"
    "$NETNS_HARNESS_DIR/wine-prefix.sh" template "$NETNS_TEMPLATE" </dev/null \
        >"$1/template-boot.log" 2>&1 && return 0
    echo "netns: the template prefix did not boot:" >&2
    tail -n 20 "$1/template-boot.log" >&2
    return 1
}

netns_iface() {
    local i=$1 name
    NETNS_IFACES[$i]=$((NETNS_IFACES[$i] + 1))
    name=m${NETNS_IFACES[$i]}
    ip -n "${NETNS_NS[$i]}" link add "$name" link eth0 type macvlan mode bridge || return 1
    ip -n "${NETNS_NS[$i]}" addr add "$2" dev "$name" || return 1
    ip -n "${NETNS_NS[$i]}" link set "$name" up
}

netns_addr() {
    ip -n "${NETNS_NS[$1]}" addr add "$2" dev eth0
}

netns_exec() {
    local i=$1
    shift
    # Inside a namespace broadcasts are what the test is for (KQ_BROADCAST_ROUTE=none is for the
    # machine's own namespace).
    ip netns exec "${NETNS_NS[$i]}" env -u KQ_BROADCAST_ROUTE WINEPREFIX="${NETNS_PREFIX[$i]}" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}

netns_wine() {
    local i=$1
    shift
    netns_exec "$i" "$NETNS_WINE" "$@"
}

netns_teardown() {
    local i ns pids
    trap - EXIT INT TERM HUP
    for ((i = 1; i <= NETNS_COUNT; i++)); do
        ns=${NETNS_NS[$i]}
        [ -n "$ns" ] || continue
        if [ -d "${NETNS_PREFIX[$i]}" ]; then
            netns_exec "$i" wineserver -k </dev/null >/dev/null 2>&1
        fi
        # Whatever still runs in the namespace was started by this run.
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    done
    if [ -n "${NETNS_BR:-}" ]; then
        ip netns del "$NETNS_BR" 2>/dev/null
    fi
    if [ -n "${NETNS_DIR:-}" ] && [ -d "$NETNS_DIR" ]; then
        rm -rf "$NETNS_DIR"
    fi
    NETNS_COUNT=0
    NETNS_BR=
}

# As a command: netns.sh selftest -- set up two hosts, ping across, tear down.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    case "${1:-}" in
    selftest)
        netns_setup 2 || exit 1
        netns_exec 1 ping -c 1 -W 2 10.77.0.2 >/dev/null || { echo "no path" >&2; exit 1; }
        echo "ok $NETNS_TAG"
        ;;
    *)
        echo "usage: source $0, or $0 selftest" >&2
        exit 2
        ;;
    esac
fi
