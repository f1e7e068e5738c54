#!/bin/sh
# Writes a language file as the profile reader expects it: UTF-16LE with a
# byte-order mark and CR LF line ends, from a UTF-8 source.
set -eu
src=$1
out=$2
tmp=$out.tmp
printf '\377\376' >"$tmp"
sed 's/\r$//; s/$/\r/' "$src" | iconv -f UTF-8 -t UTF-16LE >>"$tmp"
mv "$tmp" "$out"
