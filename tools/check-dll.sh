#!/usr/bin/env bash
# Checks the built Korvane.dll: a PE32 i386 image that exports every name of
# api/Korvane.def (and no other KOVA_ name), imports only Windows system
# DLLs and from them only functions, by name, that Windows 2000 exports (each
# import is looked up in tools/dll-imports.txt), carries a version resource, and is
# stripped, its debug information in Korvane.dll.debug beside it, which the
# DLL names.
# Usage: tools/check-dll.sh build/windows-x86/Korvane.dll api/Korvane.def
#        tools/check-dll.sh --imports SOME.dll      (the import check alone)
set -euo pipefail
imports_only=0
if [ "${1:-}" = "--imports" ]; then
    imports_only=1
    shift
fi
dll=$1
def=${2:-}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
table=${KORVANE_IMPORT_TABLE:-$(dirname "$0")/dll-imports.txt}

fail=0
dump=$("$objdump" -p "$dll")

# Each imported function, as dll!function with the DLL's name in lower case;
# one imported by ordinal alone (objdump names it "<none>") as dll!#ordinal,
# which no row of the table names.
imported=$(sed -n '/The Import Tables/,/The Export Tables/p' <<<"$dump" |
    awk '/DLL Name:/{dll=tolower($3)} /^\t[0-9a-f]+\t/{print dll "!" ($NF == "<none>" ? "#" $(NF-1) : $NF)}' | sort -u)
# The oldest Windows of each row of the table, as a number that orders them.
rank() {
    case "$1" in
        95) echo 1 ;; NT4) echo 2 ;; 2000) echo 3 ;; XP) echo 4 ;; 2003) echo 5 ;; Vista) echo 6 ;;
        7) echo 7 ;; 8) echo 8 ;; 10) echo 9 ;; *) echo 99 ;;
    esac
}
declare -A since=()
while read -r t_dll t_fn _t_doc t_since _; do
    [ -n "$t_dll" ] && [ "${t_dll#\#}" = "$t_dll" ] || continue
    since["$(tr 'A-Z' 'a-z' <<<"$t_dll")!$t_fn"]=$t_since
done <"$table"
late=0
count_imports=0
while read -r entry; do
    [ -n "$entry" ] || continue
    count_imports=$((count_imports + 1))
    if [ "${entry#*!#}" != "$entry" ]; then
        echo "check-dll: imports $entry by ordinal alone, which $(basename "$table") cannot vouch for"
        late=1
    elif [ -z "${since[$entry]:-}" ]; then
        echo "check-dll: imports $entry, which $(basename "$table") does not list"
        late=1
    elif [ "$(rank "${since[$entry]}")" -gt "$(rank 2000)" ]; then
        echo "check-dll: imports $entry, which Windows ${since[$entry]} introduced: newer than Windows 2000"
        late=1
    fi
done <<<"$imported"
if [ "$imports_only" -eq 1 ]; then
    [ "$late" -eq 0 ] && echo "check-dll: $dll imports $count_imports functions, all of Windows 2000"
    exit "$late"
fi
fail=$late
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
    echo "check-dll: $dll exports all $count names of $(basename "$def"), imports only system DLLs and $count_imports functions, all of Windows 2000, has its version resource and is stripped, its debug information in $(basename "$debug_file")"
fi
exit "$fail"
