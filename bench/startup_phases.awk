# Where the time of each start goes: reads the time-stamped debugger output of
# a startup_bench.exe run (WINEDEBUG=-all,warn+seh,+timestamp) and prints, per
# kind of start, the median time from the previous trace line to each line, in
# the order of the lines. "T bench: start NAME" is written by the driver just
# before CreateProcessW, "T bench: shown" once it found the awaited window; the
# lines between are the utility's own. Wine's stamps are whole milliseconds.
function median(list, n,    a, i, j, k, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) {
        t = a[i] + 0
        for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]
        a[j + 1] = t
    }
    if (n == 0) return 0
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
index($0, "OutputDebugStringA \"T ") > 0 {
    stamp = $0
    sub(/:.*/, "", stamp)
    text = $0
    sub(/^[^"]*"T /, "", text)
    sub(/"[^"]*$/, "", text)
    t = stamp * 1000
    if (text ~ /^bench: start /) {
        run = substr(text, 14)
        if (!(run in seen)) { seen[run] = 1; runs[++nruns] = run }
        prev = t; t0 = t; starts[run]++
        next
    }
    if (run == "") next
    if (text == "bench: shown") text = "window found by the driver"
    key = run SUBSEP text
    if (!(key in times)) { order[run, ++nlines[run]] = text }
    times[key] = times[key] " " (t - prev)
    if (text == "window found by the driver") {
        total[run] = total[run] " " (t - t0)
        run = ""
    }
    prev = t
}
END {
    for (r = 1; r <= nruns; r++) {
        run = runs[r]
        printf "\n%s: %d starts, median ms from the previous line (total %.0f)\n", run, starts[run], median(total[run])
        for (i = 1; i <= nlines[run]; i++) {
            text = order[run, i]
            printf "  %8.1f  %s\n", median(times[run SUBSEP text]), text
        }
    }
}
