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
# Prints the executions of each target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-25}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(ie_parser_fuzz profile_ini_fuzz driver_answers_fuzz registry_values_fuzz
                                    ini_files_fuzz machine_file_fuzz)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for target in "${targets[@]}"; do
    work=build/fuzz/work/$target
    findings=build/fuzz/findings/$target
    mkdir -p "$work" "$findings"
    log=build/fuzz/$target.log
    if build/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "tests/fuzz/corpus/${target%_fuzz}" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        printf '%-24s %8s executions in %ss\n' "$target" "${runs:-?}" "$seconds"
    else
        printf '%-24s FAILED; input in %s, log %s\n' "$target" "$findings" "$log"
        grep -E 'ERROR|runtime error|SUMMARY' "$log" | head -5 || true
        status=1
    fi
done
exit $status
