#!/bin/bash
# prefix_copy_test.sh SOURCE BUILD: a prefix copied from the network tests' template
# (wine-prefix.sh copy) is a prefix of its own. What runs in one copy reaches neither the
# template nor another copy: the wineserver writes a registry file that has more than one link
# in place, so a copy made of hard links alone would share its registry with all of them.
set -u
source=$1
build=$2
harness=$source/tests/harness
source "$harness/netns.sh"
fail() {
    echo "FAIL: $*"
    exit 1
}

netns_template "$build/netns" || fail "the template did not boot"
work=$(mktemp -d "$build/prefix-copy.XXXXXX")
cleanup() {
    "$harness/wine-prefix.sh" stop "$work/a" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

for copy in a b; do
    "$harness/wine-prefix.sh" copy "$work/$copy" "$NETNS_TEMPLATE" || fail "copy $copy"
done
template_registry=$(cat "$NETNS_TEMPLATE"/*.reg | sha1sum)

"$harness/wine-prefix.sh" boot "$work/a" </dev/null >"$work/boot.log" 2>&1 ||
    fail "the copy did not start: $(tail -n 5 "$work/boot.log")"
WINEPREFIX=$work/a WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Software\KQPrefixCopyTest' \
    /v mark /d a /f </dev/null >/dev/null 2>&1 || fail "reg add in the copy"
"$harness/wine-prefix.sh" stop "$work/a" # the server saves the registry as it ends

grep -q KQPrefixCopyTest "$work/a/user.reg" || fail "the copy did not keep its own key"
[ "$(cat "$NETNS_TEMPLATE"/*.reg | sha1sum)" = "$template_registry" ] ||
    fail "the template's registry changed"
! grep -q KQPrefixCopyTest "$work/b/user.reg" || fail "another copy got the key"
echo "ok"
