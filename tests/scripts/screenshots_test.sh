#!/bin/bash
# The picture command shows the real screens and leaves no Wine process behind:
# the texts each dialog showed (the .txt beside its picture, read from its
# windows by the pictures program) are those of the language file and
# AppInfo.ini, not the templates' design-time texts; after the command no
# process of its Wine prefixes is left.
#   screenshots_test.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR: the Windows tree, build/win)
set -u
src=$1
build=$(cd "$2/.." && pwd)
out=$(mktemp -d /tmp/kq-shots.XXXXXX)
trap 'rm -rf "$out"' EXIT
fail=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}
lang=$src/data/LANG/0409.ini
# The value of KEY in the language file (the first one), or of AppInfo.ini.
ini() { grep -m1 "^$2=" "$1" | cut -d= -f2- | tr -d '\r'; }
# The line KIND<TAB>...<TAB>TEXT of a picture's texts.
line() { grep -qxF -- "$2" "$out/$1.txt"; }

KQ_BUILD_DIR=$build "$src/tools/screenshots.sh" "$out" >"$out/stdout" 2>"$out/stderr"
rc=$?
check "the command succeeds" [ $rc = 0 ]
check "no picture failed" [ ! -s "$out/stderr" ]
[ -s "$out/stderr" ] && cat "$out/stderr"

# Every process of the command's prefixes has ended (Wine passes WINEPREFIX on to all).
left=""
for p in /proc/[0-9]*; do
    if tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qE "^WINEPREFIX=$build/win/shots-"; then
        left+=" $(tr '\0' ' ' 2>/dev/null <"$p/cmdline")"
    fi
done
check "no Wine process of the picture command is left${left:+ (left:$left)}" [ -z "$left" ]

# Printer selection: the title start-up gives it, its texts and list columns from the language file.
name=$(ini "$src/data/AppInfo.ini" UtilityName) version=$(ini "$src/data/AppInfo.ini" UtilityVersion)
check "printer selection: title from AppInfo.ini" line dlg138_printer_select "caption	$name Ver.$version"
check "printer selection: guide text" \
    line dlg138_printer_select "1018	Static	1	1	$(ini "$lang" IDC_STATIC_GUIDE_1018)"
n=0
while IFS= read -r column; do
    check "printer selection: list column $n" line dlg138_printer_select "column	1020	$n	${column%%||*}"
    n=$((n + 1))
done < <(sed -n '/^\[PRT_SELECT_DLG_LSTCTRL\]/,/^\[/p' "$lang" | grep '^IDC_LIST_PRINTER_1020=' | cut -d= -f2-)
check "printer selection: four columns" [ $n = 4 ]
check "printer selection: Add Port enabled" line dlg138_printer_select "1003	Button	1	1	Add Port"

# Language selection, opened by the printer selection's button: its items from the language file.
check "language selection: title" line dlg153_select_lang "caption	$(ini "$lang" STR_TITLE_0)"
while IFS= read -r item; do
    check "language selection: item ${item%%||*}" line dlg153_select_lang "item	1000	${item%%||*}"
done < <(grep '^IDC_COMBO_LANG_1000=' "$lang" | cut -d= -f2-)

# The wait dialog of the serial page's tool: its title and message with the tool's name put in.
tool="Port Assingment Tool"
check "wait dialog: title" line dlg193_waite "caption	${tool}"
wait=$(ini "$lang" STR_TOOL_WAIT_101)
check "wait dialog: message" line dlg193_waite "1071	Static	1	1	${wait//%s/$tool}"

# Every picture of a window has its texts.
for png in "$out"/*.png; do
    case $(basename "$png") in receipt_* | menu_tree.png) continue ;; esac
    check "texts of $(basename "$png")" [ -s "${png%.png}.txt" ]
done
exit $fail
