#!/bin/bash
# Virtual network printers inside a namespace host (source after tests/harness/netns.sh and
# netns_setup). The printers run in kqvpnet_host; control lines go to it through fd 3.
#   vpnet_printer NAME IP MAC [EXTRA-JSON]   one printer's configuration object (mask 255.255.0.0,
#                                            password "pw", serial "SN-NAME", restart 500 ms)
#   vpnet_start HOST BIN CONFIG...           writes the configuration, starts kqvpnet_host from the
#                                            folder BIN in that host, waits for "ready"
#                                            (VPNET_TCP=ADDRESS:PORT: control lines over TCP too)
#   vpnet_control LINE                       one control line; prints the answer line
#   vpnet_fail MESSAGE                       prints the message and the host's output, exits 1
#   winepath_of PATH                         the Windows form (Z:\...) of a Linux path

winepath_of() { echo "Z:${1//\//\\}"; }

vpnet_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${NETNS_DIR:-}" ] && [ -f "$NETNS_DIR/host.out" ]; then
        sed 's/^/host: /' "$NETNS_DIR/host.out" | tail -n 40 >&2
    fi
    exit 1
}

vpnet_printer() {
    echo "{\"name\":\"$1\",\"network\":{\"ip\":\"$2\",\"mask\":\"255.255.0.0\",\"mac\":\"$3\",\
\"password\":\"pw\",\"serial\":\"SN-$1\",\"restart_ms\":500${4:-}}}"
}

vpnet_start() {
    local host=$1 bin=$2 list k
    shift 2
    list=$(IFS=,; echo "$*")
    echo "{\"printers\":[$list]}" >"$NETNS_DIR/printers.json"
    mkfifo "$NETNS_DIR/control"
    netns_wine "$host" "$bin/kqvpnet_host.exe" "$(winepath_of "$NETNS_DIR/printers.json")" \
        'C:\vpnet' ${VPNET_TCP:+"$VPNET_TCP"} <"$NETNS_DIR/control" >"$NETNS_DIR/host.out" 2>&1 &
    exec 3>"$NETNS_DIR/control"
    for ((k = 0; k < 300; k++)); do
        grep -q '^ready' "$NETNS_DIR/host.out" 2>/dev/null && return 0
        sleep 0.1
    done
    vpnet_fail "the responders did not start"
}

vpnet_control() {
    local before k
    before=$(wc -l <"$NETNS_DIR/host.out")
    echo "$1" >&3
    for ((k = 0; k < 50; k++)); do
        [ "$(wc -l <"$NETNS_DIR/host.out")" -gt "$before" ] && break
        sleep 0.1
    done
    tail -n 1 "$NETNS_DIR/host.out" | tr -d '\r'
}
