#!/bin/sh
# Runs a Windows program under Wine in the given prefix: wine-run.sh PREFIX PROGRAM [ARGS...]
# Used by CTest as the cross-compiling emulator. KQ_DLL_OVERRIDES (e.g.
# "wlanapi=n") is added to the usual overrides: a test that plays a system
# library with a stand-in of its own loads it that way.
prefix=$1
shift
# A program named by a path that is not there is one the build has not made (yet).
case ${1:-} in
*/*)
    if [ ! -e "$1" ]; then
        root=$(cd "$(dirname "$0")/../.." && pwd)
        . "$root/scripts/need-build.sh"
        need_build "${KQ_BUILD_DIR:-$root/build}" "$1"
    fi
    ;;
esac
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}${KQ_DLL_OVERRIDES:+;$KQ_DLL_OVERRIDES}"
exec /usr/lib/wine/wine64 "$@"
