#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the window and the simulator, and starts the terminal against
# the simulator on a free port of 127.0.0.1. Press Query to see "*IDN?" answered, or Run for the
# example script in the script field (examples/ has more; extra arguments go to the terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "try.sh: the terminal opens a window, and this session has no display (DISPLAY and" >&2
    echo "WAYLAND_DISPLAY are empty): run it on the desktop, or use 'ssh -X'." >&2
    exit 1
fi
bash tools/install-deps.sh
# Only what the try needs: after tools/test.sh the tests are configured too, and are not rebuilt here.
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target ovra-terminal ovra-sim

announcement=$(mktemp)
build/ovra-sim --tcp 0 >"$announcement" &
simulator=$!
trap 'kill $simulator 2>/dev/null || true; rm -f "$announcement"' EXIT
# The simulator prints "tcp 127.0.0.1:PORT" once it listens; it may also fail to start.
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$announcement")
    [ -n "$port" ] && break
    kill -0 "$simulator" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "try.sh: the simulator did not start (its message, if any, is above); the terminal is not opened." >&2
    exit 1
fi
echo "try.sh: the simulator listens on 127.0.0.1:$port"
build/ovra-terminal --ip 127.0.0.1 --port "$port" --script "$PWD/examples/identity.txt" "$@"
