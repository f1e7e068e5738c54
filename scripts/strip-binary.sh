#!/bin/bash
# strip-binary.sh SRC DST [DEBUG]
# The one recipe for a shipped .exe or .dll: DST is SRC without symbols and
# debug information (objcopy --strip-all; the export table, resources and
# relocations stay, and every loaded section keeps its address, so SRC's
# symbols still describe DST). With DEBUG, SRC's debug information is written
# there first and DST names it (.gnu_debuglink, with its checksum).
# Used by the installation folder (cmake/kq.cmake) and the installer
# (installer/make-msi.sh). Environment: KQ_OBJCOPY (default
# x86_64-w64-mingw32-objcopy).
set -euo pipefail
src=${1:?usage: strip-binary.sh SRC DST [DEBUG]}
dst=${2:?usage: strip-binary.sh SRC DST [DEBUG]}
debug=${3:-}
objcopy=${KQ_OBJCOPY:-x86_64-w64-mingw32-objcopy}

# Written beside DST and renamed: an interrupted strip never leaves a file
# that looks newer than SRC.
tmp=$dst.tmp$$
trap 'rm -f "$tmp"' EXIT
link=()
if [ -n "$debug" ]; then
    "$objcopy" --only-keep-debug "$src" "$debug"
    link=(--add-gnu-debuglink="$debug")
fi
"$objcopy" --strip-all "${link[@]}" "$src" "$tmp"
mv -f "$tmp" "$dst"
