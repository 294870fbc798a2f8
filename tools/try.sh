#!/usr/bin/env bash
# Installs what is missing, builds, and starts the terminal against the built-in instrument
# simulator on 127.0.0.1. Press Query to see "*IDN?" answered, or Run for the example script in
# the script field (examples/ has more; extra arguments go to the terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
port=10001
build/ovra-sim --tcp "$port" &
simulator=$!
trap 'kill $simulator 2>/dev/null || true' EXIT
sleep 0.5
build/ovra-terminal --ip 127.0.0.1 --port "$port" --script "$PWD/examples/identity.txt" "$@"
