#!/bin/bash
# Parallel apply of the fleet tool, as root:
#   bench/fleet_apply.sh [PRINTERS] [JOBS] [TIME_SCALE]        (default 200, 16 and 10)
# Host 1 carries the printers (one macvlan interface and address each), host 2 runs kqfleet.exe.
# Measured side by side in one run: applying one setting (the location) to one printer, three
# times on three printers (the median is the serial time of one printer), and to all PRINTERS
# with --jobs JOBS. Prints the ratio of the parallel run to PRINTERS times the one-printer time
# (goal: at most 0.1). The procedures' fixed waits (about 35 s of a location change) run
# TIME_SCALE times faster, so that the run takes minutes rather than hours; the exchanges do not
# shrink with them, so the ratio at real time is no worse.
set -u
count=${1:-200}
jobs=${2:-16}
scale=${3:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-$root/build}
case "$KQ_BUILD_DIR" in /*) ;; *) KQ_BUILD_DIR=$root/$KQ_BUILD_DIR ;; esac
bin=$KQ_BUILD_DIR/win/bin
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$KQ_BUILD_DIR" "$bin/kqvpnet_host.exe" "$bin/kqfleet.exe"
source "$root/tests/harness/netns.sh"
source "$root/tests/harness/vpnet.sh"

netns_setup 2 || exit 1
printers=()
targets=()
for ((i = 0; i < count; i++)); do
    ip=10.77.$((1 + i / 250)).$((1 + i % 250))
    mac=$(printf '02:4B:52:%02X:%02X:%02X' $((i >> 16)) $(((i >> 8) & 255)) $((i & 255)))
    netns_iface 1 "$ip/16" || exit 1
    printers+=("$(vpnet_printer "p$i" "$ip" "$mac" ',"snmp":false')")
    targets+=("$ip")
done
vpnet_start 1 "$bin" "${printers[@]}"

# apply LOCATION JOBS TARGETS...: prints the seconds the run took; fails on any printer's failure.
apply() {
    local location=$1 n=$2 conf start end
    shift 2
    conf=$NETNS_DIR/bench-$location.conf
    printf '[default]\nlocation = %s\npassword = pw\n' "$location" >"$conf"
    start=$(date +%s.%N)
    netns_exec 2 env KQFLEET_TIME_SCALE="$scale" "$NETNS_WINE" "$bin/kqfleet.exe" \
        --log-dir "$(winepath_of "$NETNS_DIR/logs")" --jobs "$n" --csv \
        apply "$(winepath_of "$conf")" "$@" </dev/null >"$NETNS_DIR/out" 2>"$NETNS_DIR/err" ||
        { cat "$NETNS_DIR/out" "$NETNS_DIR/err" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

one=()
for k in 0 1 2; do
    one+=("$(apply "one$k" 1 "${targets[$k]}")")
done
median=$(printf '%s\n' "${one[@]}" | sort -n | sed -n 2p)
all=$(apply "all" "$jobs" "${targets[@]}")
ok=$(grep -c ',ok,changed 1 settings,' "$NETNS_DIR/out")
echo "one printer: ${one[*]} s (median $median s); waits $scale times faster"
echo "$count printers with --jobs $jobs: $all s ($ok changed and verified)"
echo "result fleet-apply $all $(echo "$count * $median" | bc) s"
echo "ratio to $count x one printer: $(echo "scale=4; $all / ($count * $median)" | bc) (goal <= 0.1)"
echo quit >&3
