#!/usr/bin/env bash
# Every check of the real Windows build, in one place: CI (.ci/run) and a
# developer both run this after the windows-x86 build.
#
#   tools/wine-checks.sh [BUILD_DIR]      (default: build/windows-x86)
#
# - the DLL's exports and imports, version resource and stripping
#   (tools/check-dll.sh), and what cmake --install puts where;
# - the conformance cases against the real system's Win32 calls;
# - the smoke program, which loads the DLL by name as the utility does;
# - the header program, built as C and as C++ against api/Korvane.h and the
#   import library, which calls every export;
# - the forwarding path of the registry client on Wine's RPC run time, with
#   the test service serving the registry service's endpoint;
# - Korvane.lib, with a caller built and linked as Microsoft's tools do
#   (clang for the MSVC target, lld-link);
# - what 30 load and unload cycles leave (handles, private memory), on the
#   Windows 7 prefix and on one whose Windows version is set to XP;
# - the 32-bit passphrase-mapping benchmark, whose table is printed.
# The programs run in one Windows 7 prefix, made here, and the XP cycles in
# a second one; both are removed at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build/windows-x86}")
cd "$root"
dll=$build/Korvane.dll

for f in "$dll" "$build/Korvane.lib" "$build/conformance.exe" "$build/smoke.exe" "$build/header_c.exe" \
    "$build/header_cpp.exe" "$build/rpc_forwarding.exe" "$build/registry_service.exe" "$build/load_cycles.exe" \
    "$build/minimal.dll" "$build/late_import.dll" "$build/ordinal_import.dll" "$build/mapping_bench.exe"; do
    if [ ! -f "$f" ]; then
        echo "wine-checks: $f is missing; build the windows-x86 preset first" >&2
        exit 2
    fi
done
# Wine's NTLM provider, which the authenticated local RPC binding needs,
# works only through Samba's helper (the winbind package).
if ! command -v ntlm_auth >/dev/null 2>&1; then
    echo "wine-checks: ntlm_auth is missing (install winbind, or run .ci/install)" >&2
    exit 2
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kvwine-checks-XXXXXX")
xp_prefix=$(mktemp -d "${TMPDIR:-/tmp}/kvwine-xp-XXXXXX")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvwine-scratch-XXXXXX")
export RUN_WINE_PREFIX=$prefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$xp_prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf -- "$prefix" "$xp_prefix" "$scratch"
}
trap cleanup EXIT

failed=()
run() {
    local name=$1
    shift
    printf '\n--- %s\n' "$name"
    "$@" || failed+=("$name")
}

run "the DLL file" tools/check-dll.sh "$dll" api/Korvane.def
# The import check itself: a DLL that imports a function of Vista, or one by
# ordinal alone, fails it with the reason.
refuses_import() {
    local dll=$1 reason=$2 out
    if out=$(tools/check-dll.sh --imports "$build/$dll"); then
        echo "check-dll: passed $dll, which it must refuse: $reason"
        return 1
    fi
    grep -qF -- "$reason" <<<"$out" || { echo "$out"; return 1; }
    echo "check-dll: refuses $dll: $out"
}
run "the import check refuses a late import" refuses_import late_import.dll \
    'GetTickCount64, which Windows Vista introduced'
run "the import check refuses an import by ordinal" refuses_import ordinal_import.dll \
    'shlwapi.dll!#437 by ordinal alone'

# A case that ends early under Wine says so ("not under Wine") and must be
# listed and counted as skipped, never as passed.
conformance() {
    local out=$scratch/conformance.txt
    tools/run-wine.sh "$build/conformance.exe" | tee "$out"
    local status=${PIPESTATUS[0]}
    local noted listed counted
    noted=$(sed -nE 's/^ +([a-z0-9_]+): not under Wine.*/\1/p' "$out" | sort -u)
    listed=$(sed -nE 's/^skip ([a-z0-9_]+)$/\1/p' "$out" | sort -u)
    counted=$(sed -nE 's/^[0-9]+ passed, [0-9]+ failed, ([0-9]+) skipped$/\1/p' "$out" | tail -n 1)
    if [ "$noted" != "$listed" ] || [ "${counted:-x}" != "$(grep -c . <<<"$noted" || true)" ]; then
        echo "conformance: the cases skipped under Wine are not all listed and counted as skipped"
        return 1
    fi
    return "$status"
}
run "conformance cases" conformance
run "DLL smoke" tools/run-wine.sh "$build/smoke.exe" "$dll" api/Korvane.def
installed() {
    local root
    root=$(mktemp -d "${TMPDIR:-/tmp}/kvinstall-XXXXXX")
    cmake --install "$build" --prefix "$root" >/dev/null || { rm -rf -- "$root"; return 1; }
    local missing=0
    for f in bin/Korvane.dll bin/Korvane.dll.debug lib/libKorvane.dll.a lib/Korvane.lib lib/Korvane.def \
        include/Korvane.h; do
        if [ -f "$root/$f" ]; then echo "install: $f"; else echo "install: $f is missing"; missing=1; fi
    done
    rm -rf -- "$root"
    return "$missing"
}
run "install" installed
# The header programs find Korvane.dll beside them, in the build folder.
run "header, as C" tools/run-wine.sh "$build/header_c.exe"
run "header, as C++" tools/run-wine.sh "$build/header_cpp.exe"
run "forwarding to the registry service" tools/run-wine.sh "$build/rpc_forwarding.exe" "$dll" "$build/registry_service.exe"

# Korvane.lib as Microsoft's linker takes it: an object of the MSVC target,
# linked by lld-link with no other library, must load Korvane.dll and call it.
msvc_caller() {
    local clang lld
    clang=$(command -v clang || true)
    lld=$(command -v lld-link || ls /usr/lib/llvm-*/bin/lld-link 2>/dev/null | head -n 1 || true)
    if [ -z "$clang" ] || [ -z "$lld" ]; then
        echo "Korvane.lib: clang or lld-link is missing (install clang and lld, or run .ci/install)"
        return 1
    fi
    "$clang" --target=i686-pc-windows-msvc -O1 -c tests/wine/import_library_caller.c -o "$scratch/caller.obj" &&
        "$lld" /nologo /machine:x86 /subsystem:console /entry:mainCRTStartup /nodefaultlib \
            /out:"$build/import_library_caller.exe" "$scratch/caller.obj" "$build/Korvane.lib" || return 1
    tools/run-wine.sh "$build/import_library_caller.exe" || return 1
    echo "Korvane.lib: the caller linked by lld-link against it alone loads Korvane.dll and gets its answers"
}
run "Korvane.lib with Microsoft's linker" msvc_caller

# Load and unload cycles. On Windows 7 each session loads wlanapi.dll, opens
# the WLAN service's handle, registers for its notifications and closes it
# again; Wine's service lists no interface of the adapter, so the selection
# answers -2 there.
run "load cycles, Windows 7" \
    tools/run-wine.sh "$build/load_cycles.exe" "$dll" "$build/minimal.dll" 6.1
xp_cycles() {
    WINEPREFIX=$xp_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine winecfg -v winxp >/dev/null 2>&1 ||
        { echo "load cycles: cannot set the prefix's Windows version to XP"; return 1; }
    RUN_WINE_PREFIX=$xp_prefix tools/run-wine.sh "$build/load_cycles.exe" "$dll" "$build/minimal.dll" 5.1
}
run "load cycles, Windows XP" xp_cycles

# Figures, not a verdict: the run fails only when the mapping is wrong.
run "passphrase mapping benchmark, 32-bit" tools/run-wine.sh "$build/mapping_bench.exe"

echo
if [ "${#failed[@]}" -gt 0 ]; then
    printf 'wine-checks: failed: %s\n' "${failed[@]}"
    exit 1
fi
echo "wine-checks: all passed"
