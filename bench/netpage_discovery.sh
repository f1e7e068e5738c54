#!/bin/bash
# The network page's own discovery against many printers, as root:
#   bench/netpage_discovery.sh [PRINTERS]     (default 500)
# Host 1 carries the printers (one macvlan interface and address each), host 2 runs, side by
# side in one run, the floor receiver of vpnet_discovery_bench (a socket that only counts the
# replies to one discovery broadcast) and the add-port dialog's network page
# (kqnetpage_driver bench), which lists every reply as it arrives. Printed: the rows listed
# (goal: all), and the time from the request to the last row shown against the floor's time to
# the last reply (goal: ratio at most 1.5); then the same with the machine loaded (two busy
# processes of this script's own).
set -u
count=${1:-500}
root=$(cd "$(dirname "$0")/.." && pwd)
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-$root/build}
case "$KQ_BUILD_DIR" in /*) ;; *) KQ_BUILD_DIR=$root/$KQ_BUILD_DIR ;; esac
bin=$KQ_BUILD_DIR/win/bin
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$KQ_BUILD_DIR" "$bin/kqvpnet_host.exe" "$bin/vpnet_discovery_bench.exe" "$bin/kqnetpage_driver.exe"
source "$root/tests/harness/netns.sh"
source "$root/tests/harness/vpnet.sh"

load_pids=()
stop_load() {
    local p
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
    load_pids=()
}
netns_setup 2 || exit 1
trap 'stop_load; netns_teardown' EXIT
printers=()
for ((i = 0; i < count; i++)); do
    ip=10.77.$((1 + i / 250)).$((1 + i % 250))
    mac=$(printf '02:4B:52:%02X:%02X:%02X' $((i >> 16)) $(((i >> 8) & 255)) $((i & 255)))
    printers+=("{\"name\":\"p$i\",\"network\":{\"ip\":\"$ip\",\"mask\":\"255.255.0.0\",\"mac\":\"$mac\",\"snmp\":false}}")
    netns_iface 1 "$ip/16" || exit 1
done
vpnet_start 1 "$bin" "${printers[@]}"

run() {
    local label=$1 floor page last rows ms
    floor=$(netns_wine 2 "$bin/vpnet_discovery_bench.exe" "$count" 1 </dev/null | tr -d '\r')
    last=$(sed -n 's/^floor: replies received .* last after \([0-9.]*\) s$/\1/p' <<<"$floor")
    page=$(netns_wine 2 "$bin/kqnetpage_driver.exe" bench "$count" </dev/null | tr -d '\r')
    rows=$(sed -n 's/^listed //p' <<<"$page")
    ms=$(sed -n 's/^last_row_ms //p' <<<"$page")
    echo "[$label]"
    grep '^floor:' <<<"$floor"
    echo "page: rows listed           $rows of $count ($(echo "scale=1; 100 * $rows / $count" | bc) %)"
    echo "page: last row after        $(echo "scale=3; $ms / 1000" | bc) s"
    echo "ratio page/floor (time)     $(echo "scale=2; $ms / 1000 / $last" | bc)"
}
run idle
for _ in 1 2; do
    (while :; do :; done) &
    load_pids+=($!)
done
run loaded
stop_load
echo quit >&3
