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
#   the test service serving the registry service's endpoint.
# All programs run in one Wine prefix, made here and removed at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build/windows-x86}")
cd "$root"
dll=$build/Korvane.dll

for f in "$dll" "$build/conformance.exe" "$build/smoke.exe" "$build/header_c.exe" "$build/header_cpp.exe" \
    "$build/rpc_forwarding.exe" "$build/registry_service.exe"; do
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
export RUN_WINE_PREFIX=$prefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf -- "$prefix"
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
run "conformance cases" tools/run-wine.sh "$build/conformance.exe"
run "DLL smoke" tools/run-wine.sh "$build/smoke.exe" "$dll" api/Korvane.def
installed() {
    local root
    root=$(mktemp -d "${TMPDIR:-/tmp}/kvinstall-XXXXXX")
    cmake --install "$build" --prefix "$root" >/dev/null || { rm -rf -- "$root"; return 1; }
    local missing=0
    for f in bin/Korvane.dll bin/Korvane.dll.debug lib/libKorvane.dll.a lib/Korvane.def include/Korvane.h; do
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

echo
if [ "${#failed[@]}" -gt 0 ]; then
    printf 'wine-checks: failed: %s\n' "${failed[@]}"
    exit 1
fi
echo "wine-checks: all passed"
