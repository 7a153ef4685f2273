#!/usr/bin/env bash
# Builds the host library and runs the example caller on the simulated
# machine: the built-in default, or the machine file named by KORVANE_MACHINE.
# The options go to the caller (kovademo --help); without them it brings up an
# open access point. Exits with the caller's status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install --host
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build is quiet when it works; when it fails, its output is the message.
if ! { cmake --preset host && cmake --build --preset host --target kovademo -j "$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: the build failed (output above)" >&2
    exit 1
fi
build/host/kovademo "$@"
