#!/bin/bash
# The add-port dialog's network page on real windows, in network namespaces: host 1 runs the
# virtual network printers, each on an address of its own; host 2 runs the page (kqnetpage_driver),
# which discovers them by broadcast, changes printers' addresses through the IP-settings dialog
# and finds them again at their new addresses. Run by ctest from the bin folder as root;
# everything is removed again on exit.
set -u
bin=$(pwd)
source "$KQ_SOURCE_DIR/tests/harness/netns.sh"
source "$KQ_SOURCE_DIR/tests/harness/vpnet.sh"
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
    echo "SKIP: network namespaces need root and iproute2"
    exit 77
fi
fail() { vpnet_fail "$@"; }
# The library's waits run ten times faster.
page() { netns_wine 2 "$bin/kqnetpage_driver.exe" -s 10 "$@" </dev/null 2>&1 | tr -d '\r'; }
expect() { grep -qxF -- "$2" <<<"$1" || fail "expected \"$2\" in:"$'\n'"$1"; }
absent() { ! grep -qF -- "$2" <<<"$1" || fail "did not expect \"$2\" in:"$'\n'"$1"; }
state() { vpnet_control "net $1 state" | cut -d' ' -f2-5; }

netns_setup 2 || fail "namespace setup"

# "many N": N printers answer one discovery at once, and the page lists every one.
if [ "${1:-}" = many ]; then
    count=$2
    printers=()
    for ((i = 0; i < count; i++)); do
        a=10.77.$((1 + i / 250)).$((1 + i % 250))
        printers+=("$(vpnet_printer "p$i" "$a" "$(printf '02:4B:53:%02X:%02X:%02X' $((i >> 16)) \
            $(((i >> 8) & 255)) $((i & 255)))" ',"snmp":false')")
        netns_iface 1 "$a/16" || fail "interface $a"
    done
    vpnet_start 1 "$bin" "${printers[@]}"
    out=$(page list "$count")
    rows=$(grep -c '^row ' <<<"$out")
    distinct=$(grep '^row ' <<<"$out" | sort -u | wc -l)
    [ "$rows" = "$count" ] && [ "$distinct" = "$count" ] || fail "listed $rows ($distinct distinct) of $count"
    echo quit >&3
    echo "PASS network page, $count printers listed"
    exit 0
fi

for a in 10.77.1.1 10.77.1.10 10.77.1.11 10.77.1.12 10.77.1.13 10.77.1.14 10.77.1.20 \
    10.77.2.10 10.77.2.11 10.77.2.20 10.77.3.1; do
    netns_iface 1 "$a/16" || fail "interface $a"
done
older=',"hardware":[16,3],"scheme":0'
# Printer R80 is behind its own access point: silent until the computer joins it, when the
# wlanapi.dll stand-in sends it "net R80 silent off" over the host's TCP control channel.
VPNET_TCP=10.77.0.1:9101 vpnet_start 1 "$bin" \
    "$(vpnet_printer c 10.77.1.1 00:26:AB:00:05:01 ',"extended":false')" \
    "$(vpnet_printer a 10.77.1.10 00:26:AB:00:05:10 "$older")" \
    "$(vpnet_printer b 10.77.1.11 00:26:AB:00:05:11 \
        ',"model":"TM-X","extended":true,"capabilities":4,"dhcp":{"ip":"10.77.2.11","mask":"255.255.0.0","gateway":"0.0.0.0"}')" \
    "$(vpnet_printer d 10.77.1.12 00:26:AB:00:05:12)" \
    "$(vpnet_printer e 10.77.1.13 00:26:AB:00:05:13 ',"model":"WX-R200","extended":false')" \
    "$(vpnet_printer f 10.77.1.14 00:26:AB:00:05:14 ',"model":"TM-Y","extended":true,"capabilities":3')" \
    "$(vpnet_printer g 10.77.1.20 00:26:AB:00:05:20 "$older"',"password":"SN-g"')" \
    "$(vpnet_printer R80 10.77.3.1 00:26:AB:00:05:30)"
[ "$(vpnet_control 'net R80 silent on')" = ok ] || fail "silent"
# d answers too short to carry the model text.
[ "$(vpnet_control 'net d truncate 17' | cut -d' ' -f1)" = ok ] || fail "truncate"

# Discovery: the WX-L model answering with result 0 (c) and those answering 0xE000 with the
# capability bit (a, b, g), each once; not the short reply (d), the other model with result 0
# (e), nor 0xE000 without the bit (f). The first found is chosen.
out=$(page list 4)
echo "$out"
rows=$(grep '^row ' <<<"$out" | sort | tr '\n' ' ')
[ "$rows" = "row 10.77.1.1 row 10.77.1.10 row 10.77.1.11 row 10.77.1.20 " ] ||
    fail "listed: $rows"
expect "$out" "selected 0"
first=$(grep -m1 '^row ' <<<"$out" | cut -d' ' -f2)
expect "$out" "address $first"

# A plain-scheme printer whose password is its serial number (as when new): no prompt.
out=$(page change 10.77.1.20 10.77.2.20 fixed)
echo "$out"
absent "$out" "prompt"
expect "$out" "message The network settings of the printer have been changed."
expect "$out" "found 10.77.2.20"
[ "$(state g)" = "ip=10.77.2.20 mask=255.255.0.0 gateway=0.0.0.0 method=fixed" ] ||
    fail "printer g: $(state g)"

# Older hardware, plain scheme: the serial number is refused, then a wrong password, then the
# right one; the change is verified by a read-back and the page finds it at its new address.
out=$(page change 10.77.1.10 10.77.2.10 fixed nope pw)
echo "$out"
[ "$(grep -c '^prompt 1$' <<<"$out")" = 2 ] || fail "two plain prompts expected: $out"
expect "$out" "message The network settings of the printer have been changed."
expect "$out" "found 10.77.2.10"
[ "$(state a)" = "ip=10.77.2.10 mask=255.255.0.0 gateway=0.0.0.0 method=fixed" ] ||
    fail "printer a: $(state a)"

# Hardware generation 1, hashed scheme, switched to an automatic address: the prompt says the
# password was wrong the second time; the page finds it where it obtained its address.
out=$(page change 10.77.1.11 10.77.2.11 auto nope pw)
echo "$out"
[ "$(grep -c '^prompt 2$' <<<"$out")" = 2 ] || fail "two hashed prompts expected: $out"
expect "$out" "found 10.77.2.11"
[ "$(state b)" = "ip=10.77.2.11 mask=255.255.0.0 gateway=0.0.0.0 method=auto" ] ||
    fail "printer b: $(state b)"

# The prompt cancelled: nothing changed, the failure reported.
out=$(page change 10.77.1.1 10.77.2.1 fixed)
echo "$out"
expect "$out" "prompt 2"
expect "$out" "message The network settings of the printer could not be changed."
[ "$(state c | cut -d' ' -f1)" = "ip=10.77.1.1" ] || fail "printer c: $(state c)"

# The simple-AP setup from the page, with the wlanapi.dll stand-in (never installed; a native
# override of this run only): the computer is on HomeNet; the setup joins the printer's access
# point with the fixed passphrase, the printer comes up there and the page, searching again,
# finds it; at exit the computer goes back to HomeNet.
wlan_log=$NETNS_DIR/wlan.log
cat >"$NETNS_DIR/wlan.json" <<EOF
{"log": "$(winepath_of "$wlan_log" | sed 's/\\/\\\\/g')",
 "interfaces": ["{11111111-2222-3333-4444-555555555555}"],
 "networks": [{"ssid": "HomeNet", "quality": 80, "profile": "HomeProfile", "connected": true},
              {"ssid": "ZYMET_Printer", "quality": 60, "passphrase": "90618273",
               "on_connect_control": "10.77.0.1:9101", "on_connect_line": "net R80 silent off"}]}
EOF
out=$(ip netns exec "${NETNS_NS[2]}" env -u KQ_BROADCAST_ROUTE WINEPREFIX="${NETNS_PREFIX[2]}" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;wlanapi=n" \
    KQ_WLAN_SCRIPT="$(winepath_of "$NETNS_DIR/wlan.json")" \
    "$NETNS_WINE" "$bin/kqnetpage_driver.exe" simpleap ZYMET_Printer 10.77.3.1 </dev/null 2>&1 |
    tr -d '\r')
echo "$out"
log=$(tr -d '\r' <"$wlan_log" 2>/dev/null)
echo "$log"
before=$(sed -n '/^switched/q;p' <<<"$out")
absent "$before" "row 10.77.3.1"
expect "$out" "switched 1"
expect "$out" "found 10.77.3.1"
expect "$out" "restored 0"
# Joined by a written profile carrying the fixed passphrase, the printer brought up, then back
# to the saved network by its profile, in that order.
grep -qF "90618273" "$wlan_log.profile1.xml" || fail "the profile lacks the passphrase"
steps='joined 5A594D45545F5072696E746572|on_connect net R80 silent off -> ok|WlanDisconnect'
steps+='|WlanConnect profile=HomeProfile ssid=- flags=1'
order=$(grep -oE "^($steps)" <<<"$log" | uniq | tr '\n' '|')
[ "$order" = "$steps|" ] || fail "stand-in log order: $order"

# A TCP link opened before the page survives its discovery restarts and its end.
out=$(page link)
expect "$out" "link ok"
echo quit >&3
echo "PASS network page"
