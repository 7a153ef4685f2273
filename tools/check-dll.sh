#!/usr/bin/env bash
# Checks the built Korvane.dll: a PE32 i386 image that exports every name of
# api/Korvane.def (and no other KOVA_ name), imports only Windows system
# DLLs, carries a version resource, and is stripped, its debug information
# in Korvane.dll.debug beside it, which the DLL names.
# Usage: tools/check-dll.sh build/windows-x86/Korvane.dll api/Korvane.def
set -euo pipefail
dll=$1
def=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

fail=0
dump=$("$objdump" -p "$dll")
if ! grep -q 'Magic[[:space:]]*010b' <<<"$dump" || ! "$objdump" -f "$dll" | grep -q 'architecture: i386'; then
    echo "check-dll: $dll is not a PE32 i386 image"
    fail=1
fi

expected=$(grep -E '^[[:space:]]*KOVA_[A-Za-z0-9_]+[[:space:]]*$' "$def" | tr -d ' \t\r' | sort)
exported=$(awk '/\[Ordinal\/Name Pointer\] Table|\[Name Pointer\/Ordinal\] Table/{t=1;next} t && /^[[:space:]]*\[ *[0-9]+\] [A-Za-z_]/{print $NF} t && /^$/{t=0}' <<<"$dump" | grep -E '^KOVA_' | sort -u || true)
missing=$(comm -23 <(echo "$expected") <(echo "$exported"))
extra=$(comm -13 <(echo "$expected") <(echo "$exported"))
if [ -n "$missing" ]; then echo "check-dll: exports missing from the DLL:"; echo "$missing"; fail=1; fi
if [ -n "$extra" ]; then echo "check-dll: KOVA_ exports not in the .def file:"; echo "$extra"; fail=1; fi

# The Windows system DLLs the library may import.
allowed='^(kernel32|advapi32|user32|msvcrt|setupapi|iphlpapi|shell32|shlwapi|rpcrt4|ole32|oleaut32|ws2_32|version)\.dll$'
while read -r name; do
    lower=$(tr 'A-Z' 'a-z' <<<"$name")
    if ! grep -Eq "$allowed" <<<"$lower"; then echo "check-dll: imports $name, which is not a system DLL"; fail=1; fi
done < <(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')

sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2}')
if ! grep -qx '.rsrc' <<<"$sections"; then echo "check-dll: $dll has no resources (version information)"; fail=1; fi
if grep -q '^\.debug_' <<<"$sections"; then echo "check-dll: $dll is not stripped"; fail=1; fi
objcopy=${OBJCOPY:-i686-w64-mingw32-objcopy}
link=$("$objcopy" --dump-section .gnu_debuglink=/dev/stdout "$dll" 2>/dev/null | tr -d '\0' | head -c 256 || true)
debug_file=$(dirname "$dll")/$(basename "$dll").debug
if [[ "$link" != "$(basename "$debug_file")"* ]]; then
    echo "check-dll: $dll does not name $(basename "$debug_file") as its debug file"
    fail=1
fi
if [ ! -f "$debug_file" ] || ! "$objdump" -h "$debug_file" | grep -q '\.debug_info'; then
    echo "check-dll: no debug information in $debug_file"
    fail=1
fi

count=$(echo "$expected" | grep -c . || true)
if [ "$fail" -eq 0 ]; then
    echo "check-dll: $dll exports all $count names of $(basename "$def"), imports only system DLLs, has its version resource and is stripped, its debug information in $(basename "$debug_file")"
fi
exit "$fail"
