#!/usr/bin/env bash
# tools/fuzz.sh refuses what it cannot run, before it builds anything: each
# row must end with exit 2 and the message; and its targets are the fuzz
# programs in tests/fuzz/.
#   fuzz_arguments.sh SOURCE_DIR
set -uo pipefail
cd "$1"
status=0
while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    out=$(timeout 20 bash tools/fuzz.sh $args 2>&1)
    got=$?
    if [ $got -eq 2 ] && grep -qF -- "$message" <<<"$out"; then
        echo "ok   fuzz.sh $args"
    else
        echo "FAIL fuzz.sh $args: exit $got, expected 2 and \"$message\""
        sed 's/^/     > /' <<<"$out"
        status=1
    fi
done <<'ROWS'
abc|the time is a whole number of seconds above 0, not 'abc'
25s|not '25s'
0|not '0'
-5|not '-5'
25 driver_answer_fuzz|no target 'driver_answer_fuzz'
25 ie_parser_fuzz machine_files_fuzz|no target 'machine_files_fuzz'
ROWS

listed=$(sed -n '/^all_targets=(/,/)/p' tools/fuzz.sh | tr -d '()' | sed 's/all_targets=//' | tr ' ' '\n' | grep . | sort)
sources=$(ls tests/fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//' | sort)
if [ "$listed" != "$sources" ]; then
    echo "FAIL fuzz.sh's targets are not the fuzz programs of tests/fuzz/:"
    diff <(echo "$listed") <(echo "$sources") | sed 's/^/     /'
    status=1
else
    echo "ok   fuzz.sh runs the $(echo "$listed" | wc -l) fuzz programs of tests/fuzz/"
fi
exit $status
