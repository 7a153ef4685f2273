#!/usr/bin/env bash
# The example caller as a user meets it: each row runs it on a machine (the
# built-in one, or a small machine file below) and expects an exit status
# and lines of its output.
#   kovademo_cases.sh KOVADEMO
set -uo pipefail
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

hwid='[File C:\Program Files\Quenta\HWID.ini]
|[QN1300]
|DeviceID_1=PCI\VEN_1814&DEV_0781'
# Windows 7 with an adapter but no WLAN service: the Vista object cannot bind.
printf '[Adapter]\n%s\n' "$hwid" >"$work/no-wlan.ini"
# An adapter without the HWID.ini that names its chip family.
printf '[Adapter]\n[Components]\nWlanService=1\n' >"$work/no-hwid.ini"
# Windows XP: the 2000/XP driver and identifiers.
printf '[System]\nVersion=5.1.2600\n[Adapter]\n%s\n' "$hwid" >"$work/xp.ini"
# A machine file with a fault: a misspelt key.
printf '[Adapter]\nHardwareId=PCI\\VEN_1814\n' >"$work/faulty.ini"

status=0
# machine | expected exit | arguments | lines the output must hold (grep -E, one per line)
run() {
    local machine=$1 expected=$2 args=$3 patterns=$4 got
    local file=""
    [ "$machine" != built-in ] && file=$work/$machine
    # shellcheck disable=SC2086
    KORVANE_MACHINE=$file "$demo" $args >"$work/out" 2>&1
    got=$?
    local bad=""
    [ "$got" -ne "$expected" ] && bad="exit $got, expected $expected"
    while IFS= read -r pattern; do
        [ -z "$pattern" ] && continue
        grep -qE -- "$pattern" "$work/out" || bad="${bad:+$bad; }no line matching '$pattern'"
    done <<<"$patterns"
    if [ -n "$bad" ]; then
        echo "FAIL [$machine] kovademo $args: $bad"
        sed 's/^/     > /' "$work/out"
        status=1
    else
        echo "ok   [$machine] kovademo $args"
    fi
}

run built-in 0 "--help" '^usage: kovademo
without
  options an open access point'
run built-in 2 "--channel 6x" "--channel needs a number, not '6x'"
run built-in 2 "--channel" "--channel needs a value"
run built-in 2 "--channel 0" "the channel must be 1 to 14"
run built-in 2 "--security wep:abcd" "a WEP key is"
run built-in 2 "--verbose" "unknown option '--verbose'"
# Without options: an open access point, brought up.
run built-in 0 "" '^  QN_OID_SET_AUTHENTICATION_MODE +1$
^access point up: SSID "KorvaneDemo", channel 6, security open$'
# WEP: the key installed and the three others removed, each by its number;
# the Vista status explains the open connection it shows.
run built-in 0 "--security wep:0123456789 --channel 3" '^  QN_OID_ADD_KEY +WEP key 1 \(transmit key\), 5 bytes
^  QN_OID_REMOVE_KEY +WEP key 2 removed$
^  QN_OID_REMOVE_KEY +WEP key 3 removed$
^  QN_OID_REMOVE_KEY +WEP key 4 removed$
^  security +open, no encryption$
connection that the WLAN service formed from the access point.s
the driver was set to WEP\)$
^access point up: SSID "KorvaneDemo", channel 3, security WEP$'
# WPA2 on Windows XP: the 2000/XP names, the SSID sent, the driver's security in the status.
run xp.ini 0 "--ssid Lab --security wpa2:password1" '^  OID_802_11_ADD_KEY +pre-shared key, 32 bytes
^  QN_OID_802_11_SET_WPA_REKEY +rekey method 1, interval 3600 s$
^  OID_802_11_SSID +"Lab"$
^  security +WPA2-PSK, AES$
^access point up: SSID "Lab"'
# No passphrase in the output.
if grep -q password1 "$work/out"; then echo "FAIL the passphrase is in the output"; status=1; fi
# The access point not brought up: a non-zero exit and the reason.
run no-wlan.ini 1 "" '^KOVA_AdapterSelect +-2$
not brought up: KOVA_AdapterSelect -2.*WlanService=1'
run no-hwid.ini 1 "" 'not brought up: no adapter of the maker is present'
# A faulty machine file ends the demo before the library is loaded, naming the file and line.
run faulty.ini 2 "" "faulty.ini line 2: unknown key 'HardwareId' in \\[Adapter\\]"
exit $status
