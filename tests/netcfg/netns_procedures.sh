#!/bin/bash
# The network-settings procedures in network namespaces, where replies leave from each printer's
# own address: finding an interface both ways, a change by MAC, and an automatic address that the
# change follows by MAC to where the printer went. Host 1 runs the printers, host 2 the client.
# Run by ctest from the bin folder as root; everything is removed again on exit.
set -u
bin=$(pwd)
source "$KQ_SOURCE_DIR/tests/harness/netns.sh"
source "$KQ_SOURCE_DIR/tests/harness/vpnet.sh"
netns_skip_unless_able
fail() { vpnet_fail "$@"; }
# Waits run twenty times faster; a reply may take a second of real time on a loaded machine.
client() { netns_wine 2 "$bin/kqnetproc_client.exe" -s 20 -t 20 "$@" </dev/null 2>&1 | tr -d '\r'; }
expect() { grep -qxF -- "$2" <<<"$1" || fail "expected \"$2\" in:"$'\n'"$1"; }

netns_setup 2 || fail "namespace setup"
for a in 10.77.1.40 10.77.2.40 10.77.1.50 10.77.2.50; do
    netns_iface 1 "$a/16" || fail "interface $a"
done
vpnet_start 1 "$bin" \
    "$(vpnet_printer d 10.77.1.40 00:26:AB:00:03:40 \
        ',"location":"Hall","admin":"Ops","dhcp":{"ip":"10.77.2.40","mask":"255.255.0.0","gateway":"0.0.0.0"}')" \
    "$(vpnet_printer m 10.77.1.50 00:26:AB:00:03:50 ',"hardware":[16,0],"scheme":0')"

# Found by a one-address listing, read by MAC, moved by MAC, read at its new address.
out=$(client findmac 10.77.1.50)
expect "$out" "found 0026AB000350"
out=$(client readmac 0026AB000350)
expect "$out" "result 0"
expect "$out" "record 10.77.1.50 255.255.0.0 0.0.0.0 SN-m"
out=$(client change 0026AB000350 fixed 10.77.2.50 255.255.0.0 0.0.0.0 Dock Ann pw)
expect "$out" "result 0"
grep -q '^progress 100,110,.*,500,550,600,900,920,940,960,980,1000$' <<<"$out" ||
    fail "progress of the change by MAC: $out"
out=$(client read 10.77.2.50)
expect "$out" "result 0"
expect "$out" "  Location      : Dock"
expect "$out" "  Administrator : Ann"

# Switched to an automatic address: found again by MAC at the address it obtained.
out=$(client change 10.77.1.40 auto 10.77.1.40 255.255.0.0 0.0.0.0 Hall Ops pw)
echo "$out"
expect "$out" "result 0"
expect "$out" "pIP 10.77.2.40"
grep -A2 -F '[After]' <<<"$out" | grep -qxF "  IP Address    : 10.77.2.40" ||
    fail "not verified at the obtained address"
[ "$(vpnet_control 'net d state' | cut -d' ' -f2-5)" = "ip=10.77.2.40 mask=255.255.0.0 gateway=0.0.0.0 method=auto" ] ||
    fail "printer d: $(vpnet_control 'net d state')"
out=$(client findip 0026AB000340)
expect "$out" "ip 10.77.2.40"
# A wrong password on the hashed scheme changes nothing.
out=$(client change 10.77.2.40 fixed 10.77.1.40 255.255.0.0 0.0.0.0 Hall Ops nope)
expect "$out" "result 10001"
echo quit >&3
echo "PASS procedures"
