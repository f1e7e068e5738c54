#!/bin/sh
# Runs a Windows program under Wine in the given prefix: wine-run.sh PREFIX PROGRAM [ARGS...]
# Used by CTest as the cross-compiling emulator. KQ_DLL_OVERRIDES (e.g.
# "wlanapi=n") is added to the usual overrides: a test that plays a system
# library with a stand-in of its own loads it that way.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}${KQ_DLL_OVERRIDES:+;$KQ_DLL_OVERRIDES}"
exec /usr/lib/wine/wine64 "$@"
