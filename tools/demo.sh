#!/usr/bin/env bash
# Builds the host library and runs the example caller on the simulated
# machine: the built-in default, or the machine file named by KORVANE_MACHINE.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install --host
cmake --preset host >/dev/null
cmake --build --preset host --target kovademo -j "$(nproc)" >/dev/null
# Without arguments the demo brings up an open access point.
if [ $# -eq 0 ]; then set -- --ssid KorvaneDemo --channel 6 --security open; fi
exec build/host/kovademo "$@"
