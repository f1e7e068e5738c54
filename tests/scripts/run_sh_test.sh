#!/bin/bash
# ./run.sh tells what happened: a virtual printer that cannot start, a second run on one
# prefix, a display that cannot be opened and a utility that ends before its window are
# reported on the terminal with a non-zero exit code; --printer-only serves control lines.
#   run_sh_test.sh SOURCE_DIR BUILD_DIR
# Runs in a scratch build folder whose installation links to BUILD_DIR's, with a
# configuration of its own (a loopback address of this test, no network side).
set -u
src=$1
real=$2
scratch=$(mktemp -d /tmp/kq-run-sh.XXXXXX)
fail=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}
has() { grep -qF -- "$1" "$2"; }
lacks() { ! has "$@"; }
cleanup() {
    for p in "$scratch"/*-prefix; do
        [ -d "$p" ] && WINEPREFIX=$p wineserver -k </dev/null >/dev/null 2>&1
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/win"
cp -rs "$real/dist" "$scratch/win/dist"
ln -s "$real/bin" "$scratch/win/bin"
addr=127.77.$(($$ / 250 % 250 + 1)).$(($$ % 250 + 1))
rm "$scratch/win/dist/vprinter.json"
cat >"$scratch/win/dist/vprinter.json" <<JSON
{
  "control": "$addr:9101",
  "printers": [
    {
      "name": "R80",
      "model": "KQ-R80",
      "ports": ["tcp://$addr", "pipe://kq/ZSDPRT001"]
    }
  ]
}
JSON
export KQ_BUILD_DIR=$scratch
unset DISPLAY
run() { "$src/run.sh" --no-build "$@"; }

# The virtual printer alone, fed control lines; a second run on its prefix is refused.
fifo=$scratch/lines
mkfifo "$fifo"
run --printer-only <"$fifo" >"$scratch/printer.out" 2>&1 &
printer_pid=$!
exec 5>"$fifo"
printf 'printers\n' >&5
for _ in $(seq 600); do has "ok R80" "$scratch/printer.out" && break; sleep 0.1; done
check "--printer-only answers a control line" has "ok R80" "$scratch/printer.out"
check "--printer-only says how to send control lines" has "tests/harness/vprinter.sh ctl" "$scratch/printer.out"

run --printer-only </dev/null >"$scratch/second.out" 2>&1
rc=$?
check "a second run on one prefix is refused" [ $rc != 0 ]
check "the refusal names the other run" has "another run (pid" "$scratch/second.out"

# The printer above holds the configuration's TCP port: the utility's printer cannot start.
run >"$scratch/taken.out" 2>&1
rc=$?
check "a printer that cannot start fails the run" [ $rc != 0 ]
check "its error is on the terminal, in words" has "(address in use" "$scratch/taken.out"
check "no screenshot is announced" lacks "Screenshot" "$scratch/taken.out"

printf 'quit\n' >&5
exec 5>&-
wait $printer_pid
check "--printer-only ends after quit" [ $? = 0 ]
check "--printer-only says it stopped" has "is stopped" "$scratch/printer.out"

# A display that cannot be opened: Wine's own explanation and the exit code.
DISPLAY=:239 run >"$scratch/display.out" 2>&1
rc=$?
check "a display that cannot be opened fails the run" [ $rc != 0 ]
check "Wine explains the display" has "Make sure that your X server is running" "$scratch/display.out"
check "the exit code is told" has "KQUtility.exe ended with exit code" "$scratch/display.out"

# A program that ends at once in the utility's place (kqport prints its usage, exit 2).
rm "$scratch/win/dist/KQUtility.exe"
ln -s "$real/dist/kqport.exe" "$scratch/win/dist/KQUtility.exe"
run >"$scratch/early.out" 2>&1
rc=$?
check "a utility that ends early fails the run with its code" [ $rc = 2 ]
check "its exit code is told" has "ended before its window appeared, with exit code 2" "$scratch/early.out"
check "what it said is shown" has "usage: kqport" "$scratch/early.out"
check "no screenshot is announced" lacks "Screenshot" "$scratch/early.out"

# Options.
"$src/run.sh" --help >"$scratch/help.out" 2>&1
check "--help lists --printer-only" has "--printer-only" "$scratch/help.out"
"$src/run.sh" --bogus >/dev/null 2>&1
check "an unknown option is a usage error" [ $? = 2 ]

# A build folder without a build: the hint, not a failure deep inside.
KQ_BUILD_DIR=$scratch/none "$src/scripts/run-utility.sh" "$scratch/none" >"$scratch/none.out" 2>&1
check "no build: the hint to build first" has "run ./run.sh or ./test.sh first" "$scratch/none.out"

# The harness never starts the printer in ~/.wine: an empty prefix is a usage error.
HOME=$scratch/home "$src/tests/harness/vprinter.sh" start "" "$scratch/win/dist/vprinter.json" \
    "$scratch/vp.pid" "$addr:9101" >"$scratch/harness.out" 2>&1
check "vprinter.sh refuses an empty prefix" [ $? = 2 ]
check "nothing was made in ~/.wine" [ ! -e "$scratch/home/.wine" ]

if [ $fail != 0 ]; then
    for f in "$scratch"/*.out; do echo "--- $f"; cat "$f"; done
fi
exit $fail
