#!/bin/bash
# fresh-prefix.sh PREFIX PROGRAM [ARGS...]
# Runs one Windows program in a Wine prefix made new for it (whatever an
# earlier run left there is removed first), then stops that prefix's server.
# Wine's menu builder is off: it would copy Start menu entries and their
# icons into the desktop menus of the machine's own user.
set -u
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
prefix=$1
shift
here=$(cd "$(dirname "$0")/../harness" && pwd)
WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
rm -rf "$prefix" "$prefix.lock" "$prefix.keeper.pid"
exec "$here/run-in-prefix.sh" "$prefix" 96 "$@"
