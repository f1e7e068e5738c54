#!/bin/bash
# Installs the Debian packages the build, the tests and run.sh need, and the
# pinned receiptline for the receipt comparison (tests/vprinter/receiptline);
# a machine that has them all installs nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(
    cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 fonts-wine xvfb xauth x11-utils imagemagick
    iproute2 clang libclang-rt-14-dev picojson-dev googletest util-linux procps
    nodejs librsvg2-bin fonts-dejavu-core
    wixl
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then missing+=("$p"); fi
done
# Some builds of node bring npm along; Debian's needs its own package.
npm_missing=0
command -v npm >/dev/null 2>&1 || npm_missing=1
if [ ${#missing[@]} -gt 0 ] || [ $npm_missing = 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update </dev/null
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
    fi
    if ! command -v npm >/dev/null 2>&1; then
        echo "Installing: npm"
        apt-get install -y --no-install-recommends npm </dev/null
    fi
fi

# receiptline at the version its lock file pins, into the build folder.
build=${KQ_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
src=$root/tests/vprinter/receiptline
dest=$build/receiptline
if ! cmp -s "$src/package-lock.json" "$dest/package-lock.json" ||
    [ ! -f "$dest/node_modules/receiptline/package.json" ]; then
    echo "Installing: receiptline (tests/vprinter/receiptline/package-lock.json)"
    mkdir -p "$dest"
    cp "$src/package.json" "$src/package-lock.json" "$dest/"
    (cd "$dest" && npm ci --no-audit --no-fund --loglevel=error </dev/null)
fi
