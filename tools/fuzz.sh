#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a fixed time over its
# corpus in tests/fuzz/corpus/<target without _fuzz>/. New inputs go to a work folder
# (build/fuzz/work/<target>), the checked-in corpus stays as it is; a crash
# leaves its input in build/fuzz/findings/<target>/ and fails the run.
#
#   tools/fuzz.sh                 every target, 25 s each (what CI runs)
#   tools/fuzz.sh 900             every target, 15 minutes each
#   tools/fuzz.sh 600 ini_files_fuzz driver_answers_fuzz
#
# Prints the executions of each target, and while a target runs longer than a
# minute, its progress once a minute. A time that is not a whole number of
# seconds, or a target that does not exist, ends it before anything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
all_targets=(ie_parser_fuzz profile_ini_fuzz driver_answers_fuzz registry_values_fuzz ini_files_fuzz
             machine_file_fuzz)
usage() {
    local text="usage: tools/fuzz.sh [SECONDS [TARGET...]]  (targets: ${all_targets[*]})"
    if [ "${1:-2}" -eq 0 ]; then echo "$text"; else echo "$text" >&2; fi
    exit "${1:-2}"
}
case "${1:-}" in -h|--help) usage 0 ;; esac
seconds=${1:-25}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$((10#$seconds))" -eq 0 ]; then
    echo "fuzz: the time is a whole number of seconds above 0, not '$seconds'" >&2
    usage
fi
seconds=$((10#$seconds))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
    if ! printf '%s\n' "${all_targets[@]}" | grep -qxF -- "$target"; then
        echo "fuzz: no target '$target'" >&2
        usage
    fi
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The executions so far: libFuzzer's status lines begin "#<count>".
executions() { grep -ao '^#[0-9]*' "$1" | tail -1 | tr -d '#' || true; }

status=0
for target in "${targets[@]}"; do
    work=build/fuzz/work/$target
    findings=build/fuzz/findings/$target
    mkdir -p "$work" "$findings"
    log=build/fuzz/$target.log
    build/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "tests/fuzz/corpus/${target%_fuzz}" >"$log" 2>&1 &
    pid=$!
    started=$(date +%s)
    last=$started
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        now=$(date +%s)
        if [ $((now - last)) -ge 60 ]; then
            last=$now
            left=$((seconds - (now - started)))
            printf '%-24s running, %ss left, %s executions\n' "$target" "$((left > 0 ? left : 0))" \
                "$(executions "$log")"
        fi
    done
    if wait "$pid"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        printf '%-24s %8s executions in %ss\n' "$target" "${runs:-?}" "$seconds"
    else
        printf '%-24s FAILED; input in %s, log %s\n' "$target" "$findings" "$log"
        grep -E 'ERROR|runtime error|SUMMARY' "$log" | head -5 || true
        status=1
    fi
done
exit $status
