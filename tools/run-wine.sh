#!/usr/bin/env bash
# Runs a Windows program under Wine and fails when the program fails or when
# the last "N passed, N failed" line of its output reports failures.
#
#   tools/run-wine.sh PROGRAM.exe [ARG...]
#
# Arguments that name existing files or folders are handed over as Z:\ paths.
# WINE (default: wine) must run 32-bit programs; RUN_WINE_TIMEOUT (seconds,
# default 110) bounds the whole run; RUN_WINE_DLL_OVERRIDES adds to Wine's
# DLL overrides (for example "wlanapi=" keeps Wine's own wlanapi.dll out). The program runs in a fresh, temporary
# prefix that is removed afterwards, or in RUN_WINE_PREFIX when that names a
# prefix folder (tools/wine-checks.sh makes one for all its programs), which
# is left as it is.
set -uo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM.exe [ARG...]" >&2
    exit 2
fi
program=$1
shift
wine=${WINE:-wine}
limit=${RUN_WINE_TIMEOUT:-110}

if [ ! -f "$program" ]; then
    echo "run-wine: no such program: $program" >&2
    exit 2
fi
if ! command -v "$wine" >/dev/null 2>&1; then
    echo "run-wine: $wine is not installed" >&2
    exit 2
fi

# The Windows form of a Linux path: drive Z: is the Linux root in every prefix.
windows_path() {
    local full
    full=$(realpath -- "$1")
    printf 'Z:%s' "${full//\//\\}"
}

args=()
for arg in "$@"; do
    if [ -e "$arg" ]; then args+=("$(windows_path "$arg")"); else args+=("$arg"); fi
done

own_prefix=0
if [ -n "${RUN_WINE_PREFIX:-}" ]; then
    prefix=$RUN_WINE_PREFIX
else
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/kvwine-XXXXXX")
    own_prefix=1
fi
output=$(mktemp "${TMPDIR:-/tmp}/kvwine-out-XXXXXX")
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${RUN_WINE_DLL_OVERRIDES:+;$RUN_WINE_DLL_OVERRIDES}"
cleanup() {
    rm -f -- "$output"
    [ "$own_prefix" -eq 1 ] || return 0
    # Only this prefix's server, then the prefix itself.
    wineserver -k >/dev/null 2>&1 || true
    rm -rf -- "$prefix"
}
trap cleanup EXIT

echo "run-wine: $(basename -- "$program") ${args[*]:-}" >&2
timeout --kill-after=10 "$limit" "$wine" "$(windows_path "$program")" "${args[@]}" </dev/null | tr -d '\r' | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run-wine: $(basename -- "$program") did not finish within ${limit}s" >&2
    exit 1
fi

summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$output" | tail -n 1)
if [ -n "$summary" ]; then
    failed=$(sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$summary")
    if [ "$failed" -ne 0 ] && [ "$status" -eq 0 ]; then
        echo "run-wine: $summary, although the program exited 0" >&2
        exit 1
    fi
elif [ "$status" -eq 0 ]; then
    echo "run-wine: note: no 'N passed, N failed' line in the output" >&2
fi
exit "$status"
