#!/bin/bash
# Discovery benchmark of the virtual printer's network side, as root:
#   bench/vpnet_discovery.sh [PRINTERS] [LISTING_SECONDS]     (default 500 and 1)
# Host 1 carries the printers (one macvlan interface and address each), host 2 runs
# vpnet_discovery_bench, which compares the client's listing with a floor receiver.
set -u
count=${1:-500}
wait=${2:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-$root/build}
case "$KQ_BUILD_DIR" in /*) ;; *) KQ_BUILD_DIR=$root/$KQ_BUILD_DIR ;; esac
bin=$KQ_BUILD_DIR/win/bin
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$KQ_BUILD_DIR" "$bin/kqvpnet_host.exe" "$bin/vpnet_discovery_bench.exe"
source "$root/tests/harness/netns.sh"

netns_setup 2 || exit 1
config=$NETNS_DIR/printers.json
{
    echo '{"printers":['
    for ((i = 0; i < count; i++)); do
        ip=10.77.$((1 + i / 250)).$((1 + i % 250))
        mac=$(printf '02:4B:51:%02X:%02X:%02X' $((i >> 16)) $(((i >> 8) & 255)) $((i & 255)))
        [ "$i" -gt 0 ] && echo ','
        echo "{\"name\":\"p$i\",\"network\":{\"ip\":\"$ip\",\"mask\":\"255.255.0.0\",\"mac\":\"$mac\",\"snmp\":false}}"
        netns_iface 1 "$ip/16" || exit 1
    done
    echo ']}'
} >"$config"
mkfifo "$NETNS_DIR/control"
start=$(date +%s.%N)
netns_wine 1 "$bin/kqvpnet_host.exe" "Z:${config//\//\\}" 'C:\vpnet' <"$NETNS_DIR/control" \
    >"$NETNS_DIR/host.out" 2>&1 &
exec 3>"$NETNS_DIR/control"
for ((k = 0; k < 600; k++)); do
    grep -q '^ready' "$NETNS_DIR/host.out" && break
    sleep 0.1
done
grep -q '^ready' "$NETNS_DIR/host.out" || { cat "$NETNS_DIR/host.out"; exit 1; }
echo "responders started in $(echo "$(date +%s.%N) - $start" | bc) s"
netns_wine 2 "$bin/vpnet_discovery_bench.exe" "$count" "$wait" </dev/null | tr -d '\r' |
    tee "$NETNS_DIR/bench.out"
echo "net last" >&3
for ((k = 0; k < 50; k++)); do
    last=$(grep -o '^ok [0-9]*' "$NETNS_DIR/host.out" | tail -n 1 | cut -d' ' -f2)
    [ -n "$last" ] && break
    sleep 0.1
done
end=$(sed -n 's/^listing ended at us *//p' "$NETNS_DIR/bench.out")
if [ -n "$last" ] && [ -n "$end" ]; then
    after=$(echo "scale=3; ($end - $last) / 1000000" | bc)
    echo "listing: after last reply   $after s" \
        "(last reply sent by the responders to the end of the listing)"
    echo "result discovery-end $after $wait s"
fi
echo quit >&3
