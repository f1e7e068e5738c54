#!/bin/bash
# Namespace tests of the network responders: netns_test.sh discovery|bymac|ipchange
# Host 1 runs kqvpnet_host with the printers (one interface each), host 2 runs the client.
# Run by ctest from the bin folder as root; everything is removed again on exit.
set -u
scenario=$1
bin=$(pwd)
source "$KQ_SOURCE_DIR/tests/harness/netns.sh"
source "$KQ_SOURCE_DIR/tests/harness/vpnet.sh"
netns_skip_unless_able

fail() { vpnet_fail "$@"; }
printer() { vpnet_printer "$@"; }
start_host() { vpnet_start 1 "$bin" "$@"; }
control() { vpnet_control "$@"; }

client() { netns_wine 2 "$bin/kqvpnet_client.exe" "$@" </dev/null 2>&1 | tr -d '\r'; }

netns_setup 2 || fail "namespace setup"

case "$scenario" in
discovery)
    # Three answer; the listing keeps the two that identify as listable interfaces.
    netns_iface 1 10.77.1.10/16 && netns_iface 1 10.77.1.11/16 && netns_iface 1 10.77.1.12/16 ||
        fail "interfaces"
    start_host "$(printer a 10.77.1.10 00:26:AB:00:01:0A)" \
        "$(printer b 10.77.1.11 00:26:AB:00:01:0B ',"model":"WX-L300","extended":false')" \
        "$(printer c 10.77.1.12 00:26:AB:00:01:0C ',"model":"QQ-1","extended":false')"
    out=$(client list 2)
    echo "$out"
    grep -qx 'count 2' <<<"$out" || fail "listing count"
    grep -qx '10.77.1.10 00:26:AB:00:01:0A 0' <<<"$out" || fail "printer a not listed"
    grep -qx '10.77.1.11 00:26:AB:00:01:0B 0' <<<"$out" || fail "printer b not listed"
    [ "$(control 'net c received')" = "ok P00000000" ] || fail "printer c did not see the broadcast"
    ;;
bymac)
    netns_iface 1 10.77.1.20/16 && netns_iface 1 10.77.1.21/16 || fail "interfaces"
    start_host "$(printer p 10.77.1.20 00:26:AB:00:02:01)" "$(printer q 10.77.1.21 00:26:AB:00:02:02)"
    out=$(client bymac 00:26:AB:00:02:02)
    echo "$out"
    [ "$out" = "ok responder=10.77.1.21 ip=10.77.1.21 serial=SN-q" ] || fail "by MAC, printer q"
    out=$(client bymac 00:26:AB:00:02:01)
    [ "$out" = "ok responder=10.77.1.20 ip=10.77.1.20 serial=SN-p" ] || fail "by MAC, printer p: $out"
    # Both saw every broadcast query; only the addressed one answered the client's choice.
    grep -q 'P00000010' <<<"$(control 'net p received')" || fail "p did not see the query"
    out=$(client -t 1 -r 1 bymac 00:26:AB:00:02:09)
    [ "$out" = "error -3" ] || fail "an unknown MAC was answered: $out"
    # A set by MAC reaches only its printer.
    out=$(client setipbymac 00:26:AB:00:02:02 10.77.1.21 255.255.0.0 pw)
    [ "$out" = "ok" ] || fail "set by MAC: $out"
    grep -q 'I00000100:f0000a' <<<"$(control 'net p received')" || fail "p did not see the log-in"
    grep -q 'I00000010' <<<"$(control 'net q received')" || fail "q did not get the settings"
    ;;
ipchange)
    netns_iface 1 10.77.1.30/16 && netns_iface 1 10.77.2.30/16 || fail "interfaces"
    start_host "$(printer m 10.77.1.30 00:26:AB:00:03:01)"
    [ "$(client nic 10.77.1.30)" = "ok 00:26:AB:00:03:01" ] || fail "printer not at its address"
    out=$(client setip 10.77.1.30 10.77.2.30 255.255.0.0 pw)
    [ "$out" = "ok" ] || fail "set IP: $out"
    [ "$(client nic 10.77.2.30)" = "ok 00:26:AB:00:03:01" ] || fail "printer not at its new address"
    out=$(client -t 1 -r 1 nic 10.77.1.30)
    [ "$out" = "error -3" ] || fail "the old address still answers: $out"
    out=$(client list 2)
    grep -qx '10.77.2.30 00:26:AB:00:03:01 0' <<<"$out" || fail "listing shows $out"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo quit >&3
echo "PASS $scenario"
