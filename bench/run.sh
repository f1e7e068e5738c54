#!/bin/bash
# Builds the benchmarks, runs each in a Wine prefix of its own (the network ones in network
# namespaces they make themselves) and prints one table: measure, ours, floor, ratio, goal,
# MET or MISSED. Exits 0 only when every row is met.
#   bench/run.sh [--no-build] [BENCH...]
# BENCH: model lang comm printer netcfg startup gui setup batch discovery fleet (default: all).
# discovery and fleet need root (network namespaces); without it their rows are not measured.
# KQ_BUILD_DIR chooses the build (default build). Each benchmark's full output is kept in
# $KQ_BUILD_DIR/win/bench-results/BENCH.txt.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export KQ_BUILD_DIR=${KQ_BUILD_DIR:-$root/build}
case "$KQ_BUILD_DIR" in /*) ;; *) KQ_BUILD_DIR=$root/$KQ_BUILD_DIR ;; esac
win=$KQ_BUILD_DIR/win
bin=$win/bin
results=$win/bench-results
prefixes=$win/bench-prefixes
harness=$root/tests/harness

build=1
if [ "${1:-}" = --no-build ]; then
    build=0
    shift
fi
all=(model lang comm printer netcfg startup gui setup batch discovery fleet)
benches=("$@")
[ ${#benches[@]} -eq 0 ] && benches=("${all[@]}")
for b in "${benches[@]}"; do
    case " ${all[*]} " in *" $b "*) ;; *) echo "unknown benchmark $b (${all[*]})" >&2; exit 2 ;; esac
done
wants() { case " ${benches[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

# Rows: key (the benchmark's "result KEY OURS FLOOR UNIT" line) | measure | check | goal.
# Checks: le: ours/floor <= goal; ge: ours/floor >= goal; abs: ours <= goal;
# over: ours - floor <= goal.
rows=(
    "startup-dialog|start to the printer selection dialog, vs a one-dialog program|le|1.5"
    "startup-open|start with /pZSDPRT001 to the printer open, same floor|le|2"
    "startup-direct|start in direct-port mode (/mR /r) to the printer open, same floor|le|2"
    "startup-open-window|the same /p starts to the main window shown (no goal)|info|"
    "startup-direct-window|the same /mR /r starts to the main window shown (no goal)|info|"
    "comm-roundtrip|request/reply through binding and stand-in, vs a bare socket|le|1.3"
    "model-query|model query by code through the base chain, vs a direct lookup|le|2"
    "lang-screen|one language screen, vs reading the file once|le|3"
    "lang-64k|a 64 KB language section, vs reading the file once|le|3"
    "lang-screen-first|the same screen's first load after the file changed (no goal)|info|"
    "printer-list|printer list refresh, 200 ports, vs the stand-in's enumeration|le|2"
    "discovery-kept|discovery of 500 printers: replies kept, vs printers answering|ge|1"
    "discovery-end|discovery: end of the listing after the last reply, vs T|over|0.2"
    "gui-p99|main window p99 during printer work, vs idle|le|3"
    "gui-p99|main window p99 during printer work (ms)|abs|50"
    "setup-dialog-p99|main window p99 during set-up behind the dialog, vs idle|le|3"
    "setup-dialog-p99|main window p99 during set-up behind the dialog (ms)|abs|50"
    "setup-entry-p99|main window p99 during set-up from the GUI thread, vs idle|le|3"
    "setup-entry-p99|main window p99 during set-up from the GUI thread (ms)|abs|50"
    "batch-save|batch save in real time, vs its own waits slept again|le|1.1"
    "fleet-apply|fleet apply to 200 printers, vs 200 x one printer|le|0.1"
    "netcfg-exchange|network-settings exchange, vs a bare UDP round trip (no goal)|info|"
)

targets=(model_query_bench lang_load_bench comm_roundtrip_bench printer_list_bench
    netcfg_exchange_bench startup_bench startup_min_dialog gui_responsiveness_bench setup_responsiveness_bench
    batch_save_bench vpnet_discovery_bench kqvprinter kqvpnet_host kqfleet kq_dist)
if [ $build = 1 ]; then
    if [ ! -f "$win/build.ninja" ]; then
        "$root/scripts/build.sh" || exit 1
    else
        cmake --build "$win" --target "${targets[@]}" || exit 1
    fi
else
    . "$root/scripts/need-build.sh" # --no-build: what the benchmarks run must be there
    need_build "$KQ_BUILD_DIR" "$win/dist/KQUtility.exe" "$bin/kqvprinter.exe" \
        "$bin/"{model_query,lang_load,comm_roundtrip,printer_list,netcfg_exchange,gui_responsiveness,batch_save}_bench.exe
fi

mkdir -p "$results" "$prefixes"
# A prefix takes about 700 MB and a boot half a minute: one is booted once and kept as the
# template, and each benchmark runs in a copy of its own (wine-prefix.sh copy), removed after
# the run.
template=$prefixes/template
"$harness/wine-prefix.sh" template "$template" || exit 1
# run NAME PROGRAM [ARGS...]: one program in the prefix NAME, output into NAME.txt. Into a file,
# not a pipe: Wine's background processes inherit the stream and would hold a pipe open.
run() {
    local name=$1 prefix=$prefixes/$1
    shift
    echo "running $name" >&2
    "$harness/wine-prefix.sh" copy "$prefix" "$template" || { rm -rf "$prefix"; exit 1; }
    # The test fixtures the benchmarks share find the installation through these; a benchmark
    # that hangs is ended after 10 minutes, with everything in its prefix.
    (cd "$bin" && KQ_SOURCE_DIR=$root KQ_BUILD_DIR=$win timeout 600 \
        "$harness/run-in-prefix.sh" "$prefix" "" "$@") \
        </dev/null >"$results/$name.txt" 2>&1 || echo "$name failed (exit $?)" >&2
    "$harness/wine-prefix.sh" stop "$prefix"
    rm -rf "$prefix" "$prefix.lock" "$prefix.keeper.pid"
}
# script NAME SCRIPT [ARGS...]: a benchmark script that makes its own prefix (or namespaces).
script() {
    local name=$1
    shift
    echo "running $name" >&2
    "$@" </dev/null >"$results/$name.txt" 2>&1 || echo "$name failed (exit $?)" >&2
}

for b in "${benches[@]}"; do
    rm -f "$results/$b.txt"
    case $b in
    model) run model ./model_query_bench.exe ;;
    lang) run lang ./lang_load_bench.exe ;;
    comm) run comm ./comm_roundtrip_bench.exe ;;
    printer) run printer ./printer_list_bench.exe ;;
    netcfg) run netcfg ./netcfg_exchange_bench.exe ;;
    gui) run gui ./gui_responsiveness_bench.exe ;;
    batch) run batch ./batch_save_bench.exe 1 1 ;;
    startup) script startup "$root/bench/startup_bench.sh" 10 ;;
    setup) script setup "$root/bench/setup_responsiveness_bench.sh" ;;
    discovery | fleet)
        if [ "$(id -u)" != 0 ]; then
            echo "$b needs root (network namespaces): not measured" >&2
            continue
        fi
        if [ $b = discovery ]; then
            script discovery "$root/bench/vpnet_discovery.sh" 500 1
        else
            script fleet "$root/bench/fleet_apply.sh" 200 16 10
        fi
        ;;
    esac
done

# The table, from the result lines of every benchmark's output.
awk -v FS=' ' '$1 == "result" { print $2, $3, $4, $5 }' \
    < <(for b in "${benches[@]}"; do tr -d '\r' <"$results/$b.txt" 2>/dev/null; done) \
    >"$results/figures"
printf '%s\n' "${rows[@]}" | awk -F'|' -v figures="$results/figures" '
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            ours[f[1]] = f[2]; floor[f[1]] = f[3]; unit[f[1]] = f[4]
        }
        printf "%-72s %12s %12s %8s %10s  %s\n", "measure", "ours", "floor", "ratio", "goal", "result"
        bad = 0
    }
    {
        key = $1; what = $2; check = $3; goal = $4
        if (!(key in ours)) {
            printf "%-72s %12s %12s %8s %10s  %s\n", what, "-", "-", "-", goaltext(check, goal, ""), "NOT MEASURED"
            if (check != "info") bad = 1
            next
        }
        o = ours[key] + 0; fl = floor[key] + 0; u = unit[key]
        ratio = fl != 0 ? o / fl : 0
        if (check == "le") met = fl != 0 && ratio <= goal
        else if (check == "ge") met = fl != 0 && ratio >= goal
        else if (check == "abs") met = o <= goal
        else if (check == "over") met = o - fl <= goal
        else met = -1
        status = met == -1 ? "-" : met ? "MET" : "MISSED"
        if (met == 0) bad = 1
        printf "%-72s %9.4g %-2s %9.4g %-2s %8.3f %10s  %s\n", what, o, substr(u, 1, 2), fl, substr(u, 1, 2), ratio, goaltext(check, goal, u), status
    }
    function goaltext(check, goal, u) {
        if (check == "le") return "<= " goal
        if (check == "ge") return ">= " goal
        if (check == "abs") return "<= " goal " " u
        if (check == "over") return "T + " goal
        return "-"
    }
    END { exit bad }
'
