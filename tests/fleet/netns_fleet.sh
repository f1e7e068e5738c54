#!/bin/bash
# kqfleet.exe against 20 virtual network printers in network namespaces:
#   netns_fleet.sh changes     discover; apply a setting to all and verify; a wrong password and
#                              a printer that stops answering fail alone; a dry run writes nothing;
#                              diagnostic lines reach the logs, never the JSON or CSV output
#   netns_fleet.sh addresses   malformed input sends nothing; address changes of several printers
#                              with verification; set-ip with a prompted password and to an
#                              automatic address; Ctrl+C reports what was done
# Host 1 runs the printers (10.77.1.1 .. 10.77.1.20, one interface each), host 2 runs kqfleet.
# Waits run 20 times faster (KQFLEET_TIME_SCALE). Run by ctest from the bin folder as root.
set -u
scenario=$1
bin=$(pwd)
program=$KQ_BUILD_DIR/dist/kqfleet.exe # the installed program
source "$KQ_SOURCE_DIR/tests/harness/netns.sh"
source "$KQ_SOURCE_DIR/tests/harness/vpnet.sh"
netns_skip_unless_able
fail() { vpnet_fail "$@"; }

netns_setup 2 || fail "namespace setup"
work=$NETNS_DIR/work
mkdir -p "$work"
logs=$(winepath_of "$work/logs")
printers=()
for i in $(seq 1 20); do
    netns_iface 1 "10.77.1.$i/16" || fail "interface 10.77.1.$i"
    extra=''
    [ "$i" = 6 ] && extra=',"dhcp":{"ip":"10.77.2.6","mask":"255.255.0.0","gateway":"0.0.0.0"}'
    printers+=("$(vpnet_printer "p$i" "10.77.1.$i" "$(printf '00:26:AB:00:05:%02X' "$i")" "$extra")")
done
vpnet_start 1 "$bin" "${printers[@]}"

# kqfleet ARGS...: standard output in $work/out, standard error in $work/err, exit code in $rc.
# A reply may take 20 s nominal: a second or more of real time on a loaded machine.
kqfleet() {
    netns_exec 2 env KQFLEET_TIME_SCALE="$scale" "$NETNS_WINE" "$program" --log-dir "$logs" \
        --timeout 20 "$@" \
        <"${KQFLEET_STDIN:-/dev/null}" 2>"$work/err" | tr -d '\r' >"$work/out"
    rc=${PIPESTATUS[0]}
}
# A settings file in the work folder; prints its Windows path.
conf() {
    printf '%b' "$2" >"$work/$1"
    winepath_of "$work/$1"
}
expect_rc() { [ "$rc" = "$1" ] || fail "exit code $rc, not $1"$'\n'"$(cat "$work/out" "$work/err")"; }
expect_out() { grep -qE -- "$1" "$work/out" || fail "no \"$1\" in the output:"$'\n'"$(cat "$work/out" "$work/err")"; }
count_out() { grep -cE -- "$1" "$work/out"; }
received_all() { for i in $(seq 1 20); do vpnet_control "net p$i received $1"; done; }

case "$scenario" in
changes)
    scale=20 # as fast as a loaded machine still answers every printer within the waits
    kqfleet discover --time 2 --json
    expect_rc 0
    [ "$(count_out '"mac": "00:26:AB:00:05:')" = 20 ] || fail "discover --json: $(cat "$work/out")"
    expect_out '"address": "10.77.1.13", "model": "WX-L100"'
    kqfleet discover --time 2 --csv
    [ "$(count_out '^00:26:AB:00:05:[0-9A-F]{2},10\.77\.1\.[0-9]+,WX-L100,')" = 20 ] ||
        fail "discover --csv: $(cat "$work/out")"
    expect_out '^mac,address,model,name,hardware,software,wireless$'

    # One setting on all twenty, then verified.
    lab=$(conf lab.conf '[default]\nlocation = Lab\npassword = pw\n')
    kqfleet apply "$lab" --all --time 2 --jobs 20 --json
    expect_rc 0
    [ "$(count_out '"result": "ok", "reason": "changed 1 settings"')" = 20 ] ||
        fail "apply: $(cat "$work/out")"
    # Diagnostic lines go to each printer's log, never into the JSON.
    grep -q 'IP Address\|\[After\]\|kqfleet:' "$work/out" && fail "diagnostic lines in the JSON output"
    grep -q '^\[After\]$' "$work/logs/10.77.1.4.log" || fail "no diagnostic lines in the log"
    grep -q 'trying the given password' "$work/logs/10.77.1.4.log" || fail "log of the steps"
    grep -qw 'pw' "$work/logs/10.77.1.4.log" && fail "a password in the log"
    grep -q '\[20/20\]' "$work/err" || fail "no progress on standard error"
    kqfleet verify "$lab" --all --time 2 --jobs 20 --csv
    expect_rc 0
    [ "$(count_out ',ok,as the file says,$')" = 20 ] || fail "verify: $(cat "$work/out")"

    # A dry run reads and writes nothing.
    received_all clear >/dev/null
    kqfleet apply "$(conf dry.conf '[default]\nlocation = Nowhere\n')" --all --time 2 --dry-run --jobs 20
    expect_rc 0
    [ "$(count_out ' ok +would change 1 settings')" = 20 ] || fail "dry run: $(cat "$work/out")"
    expect_out '^    location: "Lab" -> "Nowhere"$'
    received_all '' | grep -q '[SI]0' && fail "the dry run wrote: $(received_all '')"

    # A wrong password and a printer that stops answering during the change fail alone.
    vpnet_control "net p13 silent after 12" >/dev/null
    faults=$(conf faults.conf '[default]\nlocation = Lab2\npassword = pw\n[printer 10.77.1.7]\npassword = wrong\n')
    kqfleet apply "$faults" --all --time 2 --jobs 20 --csv
    expect_rc 1
    [ "$(count_out ',ok,changed 1 settings,')" = 18 ] || fail "apply with faults: $(cat "$work/out")"
    expect_out '^10\.77\.1\.7,00:26:AB:00:05:07,10\.77\.1\.7,failed,"password refused \(tried: empty, given\)",'
    expect_out '^10\.77\.1\.13,00:26:AB:00:05:0D,10\.77\.1\.13,failed,[^,]*answer'
    grep -q '^10.77.1.13: failed' <(sed -n 's/^kqfleet: \[[0-9]*\/20\] //p' "$work/err") ||
        fail "no progress line of the silent printer"
    vpnet_control "net p13 reset" >/dev/null
    kqfleet verify "$faults" --all --time 2 --jobs 20 --csv
    expect_rc 1
    [ "$(count_out ',ok,as the file says,$')" = 18 ] || fail "verify after faults: $(cat "$work/out")"
    expect_out '^10\.77\.1\.7,.*,different,1 settings differ,"location: ""Lab"" -> ""Lab2"""$'
    expect_out '^10\.77\.1\.13,.*,different,'
    ;;
addresses)
    scale=20 # a moved printer takes half a second to restart
    # Malformed input: its error with the line, exit code 2, and not one packet sent.
    received_all clear >/dev/null
    cases=(
        'bad1.conf|[default]\nlocation = x\nlocaton = y\n|bad1.conf:3: unknown key "locaton"'
        'bad2.conf|[default]\nmask = 255.0.255.0\n|bad2.conf:2: mask: "255.0.255.0" is not a network mask'
        'bad3.conf|[default]\naddress = 10.77.3.3\n|bad3.conf:2: address in [default]'
        'bad4.conf|# pw\n[default]\npassword = 12345678901234567\n|bad4.conf:3: password: longer than 16 bytes'
        'bad5.conf|[printer 10.77.1.1]\n[printer 10.77.1.1]\n|bad5.conf:2: printer 10.77.1.1 has a section already'
        'bad6.conf|[default]\nlocation = \xff\n|bad6.conf:2: not UTF-8 text'
        'bad7.conf|\n\n[printer 00:26:AB:00:05]\n|bad7.conf:3: [printer 00:26:AB:00:05]: name the printer'
    )
    for c in "${cases[@]}"; do
        IFS='|' read -r name text message <<<"$c"
        kqfleet apply "$(conf "$name" "$text")" --all
        expect_rc 2
        grep -qF -- "$message" "$work/err" || fail "$name: $(cat "$work/err")"
        [ -s "$work/out" ] && fail "$name: output on standard output"
    done
    kqfleet set-ip 10.77.1.1 10.77.3.1 --password pw
    expect_rc 2
    grep -q 'never taken from the command line' "$work/err" || fail "a password on the command line"
    kqfleet verify 'Z:\no\such.conf' --all
    expect_rc 2
    [ -z "$(received_all '' | grep -v '^ok $')" ] || fail "input errors sent packets: $(received_all '')"

    # Several printers move, by address and by MAC, and are verified at their new addresses.
    for i in 1 2 3 4 5 6; do netns_iface 1 "10.77.2.$i/16" || fail "interface 10.77.2.$i"; done
    moves=$(conf moves.conf '[default]\nmask = 255.255.0.0\npassword = pw\n[printer 10.77.1.1]\naddress = 10.77.2.1\n[printer 10.77.1.2]\naddress = 10.77.2.2\nlocation = Moved\n[printer 00:26:AB:00:05:03]\naddress = 10.77.2.3\n')
    kqfleet apply "$moves" --jobs 3
    expect_rc 0
    expect_out '^10\.77\.1\.1 +00:26:AB:00:05:01 +10\.77\.2\.1 +ok +changed 1 settings$'
    expect_out '^10\.77\.1\.2 +00:26:AB:00:05:02 +10\.77\.2\.2 +ok +changed 2 settings$'
    expect_out '^00:26:AB:00:05:03 +00:26:AB:00:05:03 +10\.77\.2\.3 +ok +changed 1 settings$'
    [ "$(vpnet_control 'net p2 state' | cut -d' ' -f2)" = "ip=10.77.2.2" ] || fail "p2 did not move"
    kqfleet verify "$moves" --json
    expect_rc 0
    [ "$(count_out '"result": "ok", "reason": "as the file says"')" = 3 ] || fail "verify moves: $(cat "$work/out")"

    # DNS and a new password; a second run finds the new password in force and nothing to do.
    dns=$(conf dns.conf '[default]\npassword = pw\nnew-password = pw8\n[printer 10.77.1.8]\ndns-name1 = kq-p8\ndns-name2 = shop.example\ndns-servers = 10.77.0.53, 10.77.0.54\n')
    kqfleet apply "$dns" --csv
    expect_rc 0
    expect_out '^10\.77\.1\.8,00:26:AB:00:05:08,10\.77\.1\.8,ok,changed 4 settings,"dns-name1: """" -> ""kq-p8""; dns-name2: """" -> ""shop.example""; dns-servers: """" -> ""10\.77\.0\.53, 10\.77\.0\.54""; new-password: '
    kqfleet verify "$dns" --csv
    expect_rc 0
    expect_out '^10\.77\.1\.8,.*,ok,as the file says,$'
    kqfleet apply "$dns" --csv
    expect_rc 0
    expect_out '^10\.77\.1\.8,.*,ok,nothing to change,$'
    grep -q 'trying the new password' "$work/logs/10.77.1.8.log" || fail "the new password was not tried"
    kqfleet show 10.77.1.8 00:26:AB:00:05:09 --json
    expect_rc 0
    expect_out '"target": "10.77.1.8", "result": "ok", "reason": "", "mac": "00:26:AB:00:05:08", "address": "10.77.1.8", "method": "fixed", "mask": "255.255.0.0", "gateway": "0.0.0.0", "serial": "SN-p8"'
    expect_out '"dns-name1": "kq-p8", "dns-name2": "shop.example", "dns-servers": "10.77.0.53, 10.77.0.54", "hardware": "20.00", "software": "1.00", "generation": "1", "wireless": "no"'
    expect_out '"target": "00:26:AB:00:05:09", "result": "ok", "reason": "", "mac": "00:26:AB:00:05:09", "address": "10.77.1.9"'
    kqfleet show 10.77.1.99 --timeout 1 --retries 1
    expect_rc 1
    expect_out '^  reason +no answer at 10\.77\.1\.99: no reply$'

    # set-ip: a hashed-scheme printer refuses the empty password; the prompted one is taken.
    kqfleet set-ip 10.77.1.4 10.77.2.4
    expect_rc 1
    expect_out 'failed +password refused \(tried: empty\); give it in the settings file or with --prompt-password'
    echo pw >"$work/password"
    KQFLEET_STDIN=$work/password kqfleet set-ip 10.77.1.4 10.77.2.4 255.255.0.0 --prompt-password
    expect_rc 0
    expect_out '^10\.77\.1\.4 +00:26:AB:00:05:04 +10\.77\.2\.4 +ok +changed 1 settings$'
    KQFLEET_STDIN=$work/password kqfleet set-ip 00:26:AB:00:05:06 auto --prompt-password --csv
    expect_rc 0
    expect_out '^00:26:AB:00:05:06,00:26:AB:00:05:06,10\.77\.2\.6,ok,changed 1 settings,"method: ""fixed"" -> ""auto"""$'

    # Ctrl+C: the printers in progress finish, the others are reported as not started.
    slow=$(conf slow.conf '[default]\nlocation = Slow\npassword = pw\n')
    targets=$(seq -f '10.77.1.%g' 10 20)
    # Started without a function or subshell in between, so that $! is the program itself.
    ip netns exec "${NETNS_NS[2]}" env WINEPREFIX="${NETNS_PREFIX[2]}" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" KQFLEET_TIME_SCALE=20 "$NETNS_WINE" "$program" \
        --log-dir "$logs" apply "$slow" $targets --jobs 2 --csv </dev/null >"$work/out" \
        2>"$work/err" &
    pid=$!
    for ((k = 0; k < 300; k++)); do
        grep -q '\[1/11\]' "$work/err" && break
        sleep 0.1
    done
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    expect_rc 130
    grep -q 'interrupted: no more printers are started' "$work/err" || fail "no interrupt notice"
    done_count=$(count_out ',ok,changed 1 settings,')
    left=$(count_out ',not started,interrupted before it started,')
    [ "$done_count" -ge 1 ] && [ "$left" -ge 1 ] && [ $((done_count + left)) = 11 ] ||
        fail "after Ctrl+C: $(cat "$work/out")"

    # Twice: the printers in progress (a change takes 15 s here) are not waited for.
    ip netns exec "${NETNS_NS[2]}" env WINEPREFIX="${NETNS_PREFIX[2]}" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" KQFLEET_TIME_SCALE=2 "$NETNS_WINE" "$program" \
        --log-dir "$logs" apply "$(conf slower.conf '[default]\nlocation = Slower\npassword = pw\n')" \
        10.77.1.19 10.77.1.20 --csv </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    for ((k = 0; k < 300; k++)); do
        [ "$(grep -c ': started$' "$work/err")" = 2 ] && break
        sleep 0.1
    done
    kill -INT "$pid"
    for ((k = 0; k < 50; k++)); do
        grep -q 'interrupted: no more printers' "$work/err" && break
        sleep 0.1
    done
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    expect_rc 130
    [ "$(count_out ',interrupted,interrupted while in progress: it may be partly changed \(see its log\),')" = 2 ] ||
        fail "after Ctrl+C twice: $(cat "$work/out" "$work/err")"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo quit >&3
echo "PASS $scenario"
