#!/bin/bash
# wine-prefix.sh boot|stop PREFIX [null|x11] [DPI]
# wine-prefix.sh template PREFIX
# wine-prefix.sh copy PREFIX TEMPLATE
# boot: create and boot a private prefix once, keep its wineserver running.
#       DPI (pixels per logical inch, e.g. 144) sets the prefix's screen scale.
# template: boot PREFIX once per Wine version and stop it again, to be copied.
# copy: make PREFIX from the booted, stopped prefix TEMPLATE (boot it afterwards to start it).
# stop: stop that prefix's wineserver.
# Every stream is detached: wineserver and Wine's services inherit them, and a
# caller waiting for end-of-file (ctest, $(...), a pipe) would hang otherwise.
set -eu
# A failing step names itself (callers keep this script's own output).
trap 'echo "wine-prefix.sh: \"$BASH_COMMAND\" failed with $?" >&2' ERR
action=$1
prefix=$2
graphics=${3:-null}
dpi=${4:-}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64

# Runs a command with every stream detached and without the lock descriptor,
# which Wine's background processes would otherwise inherit and hold.
quiet() { "$@" </dev/null >/dev/null 2>&1 9>&-; }

# Wine's own fonts (Marlett draws the caption buttons, Tahoma the dialogs)
# come with Debian's fonts-wine in /usr/share/wine/fonts, but this Wine looks
# for them one folder higher (<data folder>/../fonts, /usr/share/fonts), and
# nothing puts them into a prefix: windows then show the caption buttons as
# letters ("r" for close). A copy in the prefix's own Fonts folder is found by
# every Wine process started afterwards, in new and in existing prefixes.
wine_fonts=/usr/share/wine/fonts
install_fonts() {
    local fonts="$prefix/drive_c/windows/Fonts"
    [ -d "$wine_fonts" ] && [ -d "$fonts" ] || return 0
    cp -n "$wine_fonts"/*.ttf "$wine_fonts"/*.fon "$fonts"/ 2>/dev/null || true
}

case "$action" in
boot)
    mkdir -p "$prefix"
    exec 9>"$prefix.lock"
    flock 9
    quiet wineserver -p || true
    if [ ! -f "$prefix/.kq-booted" ]; then
        quiet $WINE wineboot -i
        if [ "$graphics" = null ]; then
            quiet $WINE reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
        fi
        # Without a window manager Wine would wait at every GUI exit and draw its own caption.
        quiet $WINE reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
        # Wine's desktop process started during the boot still runs with the
        # driver it found then; restart the server so the settings take effect.
        quiet wineserver -k || true
        quiet wineserver -w || true
        quiet wineserver -p || true
        touch "$prefix/.kq-booted"
    fi
    install_fonts
    if [ -n "$dpi" ]; then
        quiet $WINE reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    fi
    # A long-lived Wine process keeps Wine's own services (services.exe,
    # explorer.exe) running for the whole test run. Started here with every
    # stream detached, they are not restarted by a test program, whose output
    # pipe they would otherwise inherit and hold open.
    keeper="$prefix.keeper.pid"
    if [ "$graphics" = null ] && ! { [ -f "$keeper" ] && kill -0 "$(cat "$keeper")" 2>/dev/null; }; then
        setsid $WINE notepad.exe </dev/null >/dev/null 2>&1 9>&- &
        echo $! >"$keeper"
        quiet $WINE cmd.exe /c exit || true
    fi
    ;;
template)
    # Under a lock of its own (boot takes the prefix's), as callers run side by side. The Wine
    # version is noted last, so a template whose boot did not end is booted anew.
    version=$($WINE --version)
    exec 8>"$prefix.template.lock"
    flock 8
    if [ "$(cat "$prefix.version" 2>/dev/null)" != "$version" ]; then
        rm -rf "$prefix" "$prefix.version"
        "$0" boot "$prefix" 8>&- || { "$0" stop "$prefix" 8>&-; exit 1; }
        "$0" stop "$prefix" 8>&-
        echo "$version" >"$prefix.version"
    fi
    ;;
copy)
    # copy: PREFIX becomes a prefix of its own made from the booted prefix $3 in well under a
    # second instead of a boot. The platform's libraries (system32, winsxs: most of the 700 MB)
    # are hard links, as nothing writes them after the boot; every other file is copied, the
    # registry above all: the wineserver writes a file with more than one link in place, which
    # would change the template and every other copy.
    template=$3
    rm -rf "$prefix"
    cp -al "$template" "$prefix"
    (cd "$template" && find . -type f ! -path './drive_c/windows/system32/*' \
        ! -path './drive_c/windows/winsxs/*' -print0) |
        while IFS= read -r -d '' file; do
            cp -p --remove-destination "$template/$file" "$prefix/$file"
        done
    ;;
stop)
    keeper="$prefix.keeper.pid"
    if [ -f "$keeper" ]; then
        kill "$(cat "$keeper")" 2>/dev/null || true
        rm -f "$keeper"
    fi
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # The server saves the registry as it ends: a prefix is copied or removed only after that.
    timeout 30 wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 boot|stop PREFIX [null|x11] [DPI], $0 template PREFIX, or $0 copy PREFIX TEMPLATE" >&2
    exit 2
    ;;
esac
