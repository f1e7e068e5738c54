#!/bin/bash
# What a newcomer copies from the docs works as it stands:
# - every ```json block of docs/ is valid JSON;
# - README's layout table lists exactly the top-level folders that hold the project's files.
#   docs_check.sh SOURCE_DIR
set -u
src=$1
fail=0
for doc in "$src"/docs/*.md; do
    # Each block, one per line of NUL-separated output, parsed by node.
    if ! node -e '
        const text = require("fs").readFileSync(process.argv[1], "utf8");
        const blocks = [...text.matchAll(/```json\n([\s\S]*?)```/g)].map(m => m[1]);
        let bad = 0;
        for (const b of blocks) {
            try { JSON.parse(b); } catch (e) { console.log(process.argv[1] + ": " + e.message); bad = 1; }
        }
        process.exit(bad);' "$doc"; then
        fail=1
    fi
done

listed=$(sed -n 's/^| `\([^`/]*\)\/` |.*/\1/p' "$src/README.md" | sort)
present=$(cd "$src" && for d in */; do
    d=${d%/}
    case $d in build | build-*) continue ;; esac
    git -C "$src" ls-files --error-unmatch "$d" >/dev/null 2>&1 && echo "$d"
done | sort)
# include/kq/ is listed by its full path.
present=$(sed 's/^include$/include/' <<<"$present")
for d in $present; do
    [ "$d" = include ] && { grep -q '^| `include/kq/` |' "$src/README.md" || { echo "README: include/kq/ not listed"; fail=1; }; continue; }
    grep -qx "$d" <<<"$listed" || { echo "README: folder $d/ is not in the layout table"; fail=1; }
done
for d in $listed; do
    [ -d "$src/$d" ] || { echo "README: the layout table lists $d/, which does not exist"; fail=1; }
done
exit $fail
