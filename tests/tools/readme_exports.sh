#!/usr/bin/env bash
# The README's table of exports names every export of the module-definition
# file, and nothing else.
#   readme_exports.sh README.md api/Korvane.def
set -euo pipefail
readme=$1
def=$2
# Rows of the table under the heading "Exports": the first cell names one or
# more exports.
documented=$(awk '/^#+ /{ inside = ($0 ~ /^#+ Exports$/) } inside && /^\| `KOVA_/' "$readme" |
             cut -d'|' -f2 | { grep -o 'KOVA_[A-Za-z0-9_]*' || true; } | sort)
if [ -z "$documented" ]; then
    echo "no table of exports under a heading \"Exports\" in $readme"
    exit 1
fi
exported=$(awk '/^EXPORTS/{ inside = 1; next } inside && NF { print $1 }' "$def" | sort)
if [ -z "$exported" ]; then
    echo "no exports read from $def"
    exit 1
fi
status=0
missing=$(comm -13 <(echo "$documented" | sort -u) <(echo "$exported"))
extra=$(comm -23 <(echo "$documented" | sort -u) <(echo "$exported"))
twice=$(echo "$documented" | uniq -d)
[ -n "$missing" ] && { echo "exported but not in the README's table:"; echo "$missing" | sed 's/^/  /'; status=1; }
[ -n "$extra" ] && { echo "in the README's table but not exported:"; echo "$extra" | sed 's/^/  /'; status=1; }
[ -n "$twice" ] && { echo "in the README's table more than once:"; echo "$twice" | sed 's/^/  /'; status=1; }
[ $status -eq 0 ] && echo "the README's table lists the $(echo "$exported" | wc -l) exports of $def"
exit $status
