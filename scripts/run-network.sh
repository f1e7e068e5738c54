#!/bin/bash
# run-network.sh BUILD_DIR [utility arguments...]   (./run.sh --network; needs root)
# The utility and three virtual network printers, each in a network namespace of its own
# making (tests/harness/netns.sh), so that discovery on the add-port dialog's network page, the
# IP-settings dialog and the printer answering at its new address can be tried by hand. Nothing
# leaves the machine: the broadcasts stay between the namespaces, which are removed on exit.
#
# Host 1 (10.77.0.1) carries the printers; host 2 (10.77.0.2) runs the utility:
#   10.77.1.10  older hardware, plain scheme, password "pw"   (10.77.2.10 is free for it)
#   10.77.1.11  hashed scheme, password "pw", obtains 10.77.2.11 when switched to automatic
#   10.77.1.12  password its serial number "SN-c"              (10.77.2.12 is free for it)
# With a display the utility simply runs there. Without one, Xvfb stands in and the page's
# discovery is shown once in text (kqnetpage_driver), then everything ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: run-network.sh BUILD_DIR [utility arguments...]}
shift
dist=$build/win/dist
bin=$build/win/bin
export KQ_BUILD_DIR=$build
# shellcheck source=scripts/need-build.sh
. "$root/scripts/need-build.sh"
need_build "$build" "$dist/KQUtility.exe" "$bin/kqvpnet_host.exe" "$bin/ZNConfig.exe" \
    "$bin/kqnetpage_driver.exe"
[ "$(id -u)" = 0 ] || { echo "run.sh --network needs root (network namespaces)" >&2; exit 1; }
source "$root/tests/harness/netns.sh"
source "$root/tests/harness/vpnet.sh"

xvfb_pid=
cleanup() {
    netns_teardown
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    for n in $(seq 91 120); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
    done
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
fi

netns_setup 2
trap cleanup EXIT
for a in 10.77.1.10 10.77.1.11 10.77.1.12 10.77.2.10 10.77.2.11 10.77.2.12; do
    netns_iface 1 "$a/16"
done
older=',"hardware":[16,3],"scheme":0'
vpnet_start 1 "$bin" \
    "$(vpnet_printer a 10.77.1.10 02:4B:51:00:01:10 "$older")" \
    "$(vpnet_printer b 10.77.1.11 02:4B:51:00:01:11 \
        ',"dhcp":{"ip":"10.77.2.11","mask":"255.255.0.0","gateway":"0.0.0.0"}')" \
    "$(vpnet_printer c 10.77.1.12 02:4B:51:00:01:12 "$older"',"password":"SN-c"')"

# Host 2 draws on the display, and has the network configuration tool installed.
netns_wine 2 reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1 || true
netns_exec 2 wineserver -k </dev/null >/dev/null 2>&1 || true
netns_exec 2 wineserver -p </dev/null >/dev/null 2>&1 || true
tool="${NETNS_PREFIX[2]}/drive_c/Program Files/ZYMET/ZymetNet Config"
mkdir -p "$tool"
cp "$bin/ZNConfig.exe" "$tool/"
netns_wine 2 "$tool/ZNConfig.exe" /install </dev/null >/dev/null 2>&1 || true

echo "Printers on host 1: 10.77.1.10 (password pw), 10.77.1.11 (pw, automatic: 10.77.2.11)," \
    "10.77.1.12 (password SN-c). Control lines: type them here, e.g. 'net a state'."
if [ $headless = 1 ]; then
    netns_wine 2 "$bin/kqnetpage_driver.exe" list 3 </dev/null | tr -d '\r'
    exit 0
fi
# The utility runs in host 2; its add-port dialog's Network page finds the printers.
(cd "$dist" && netns_exec 2 env DISPLAY="$DISPLAY" /usr/lib/wine/wine64 KQUtility.exe "$@") &
app=$!
while kill -0 "$app" 2>/dev/null; do
    if read -r -t 1 line; then
        vpnet_control "$line"
    fi
done
echo quit >&3
