#!/usr/bin/env bash
# Runs the example caller on a machine file and expects a configured access
# point: exit 0 and the "access point up" line.
#
#   machine_example.sh KOVADEMO FILE.ini      a machine file as it stands
#   machine_example.sh KOVADEMO --readme README.md [COPY.ini]
#       every machine-file example in the README: each indented block that
#       holds an [Adapter] section, copied out as a reader would copy it;
#       one of them must be COPY.ini as it stands (after its leading comments)
set -euo pipefail
demo=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=()
if [ "$1" = "--readme" ]; then
    # Indented blocks (four spaces), blank lines inside them included.
    awk -v dir="$work" '
        function finish() { while (n > 0 && lines[n] == "") --n
                            if (n > 0 && adapter) { ++blocks; f = dir "/readme-" blocks ".ini"
                                                    for (i = 1; i <= n; ++i) print lines[i] > f; close(f) }
                            n = 0; adapter = 0 }
        /^    / { lines[++n] = substr($0, 5); if ($0 ~ /^    \[Adapter/) adapter = 1; next }
        /^$/ && n > 0 { lines[++n] = ""; next }
        { finish() }
        END { finish() }' "$2"
    for f in "$work"/readme-*.ini; do [ -e "$f" ] && files+=("$f"); done
    if [ ${#files[@]} -eq 0 ]; then
        echo "no machine-file example (an indented block with an [Adapter] section) in $2"
        exit 1
    fi
    if [ -n "${3:-}" ]; then
        awk 'started || !/^;/ { started = 1; print }' "$3" >"$work/copy"
        same=0
        for f in "${files[@]}"; do
            cmp -s "$f" "$work/copy" && same=1
        done
        if [ $same -eq 0 ]; then
            echo "FAIL no machine-file example of $2 is $3 as it stands"
            exit 1
        fi
        echo "ok   $3 is an example of $2"
    fi
else
    files=("$1")
fi

status=0
for f in "${files[@]}"; do
    if KORVANE_MACHINE=$f "$demo" >"$work/out" 2>&1 && grep -q '^access point up: ' "$work/out"; then
        echo "ok   $f: $(grep '^access point up: ' "$work/out")"
    else
        echo "FAIL $f: the demo brought up no access point"
        sed 's/^/     | /' "$f"
        sed 's/^/     > /' "$work/out"
        status=1
    fi
done
exit $status
