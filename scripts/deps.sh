#!/bin/bash
# Installs the Debian packages the build, the tests and run.sh need; a machine
# that has them all installs nothing.
set -euo pipefail
packages=(
    cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 fonts-wine xvfb xauth x11-utils imagemagick
    iproute2 clang libclang-rt-14-dev picojson-dev googletest util-linux procps
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update </dev/null
apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
