#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test program in a network namespace of its own, in which 10.78.0.2 is an address that
# never answers: packets to it leave through one end of a veth pair, addressed to a hardware
# address nobody has, and are dropped at the other end, so a TCP connection to it waits, as one to
# a switched-off module behind a switch would. Loopback works as usual. The
# address exists only inside this namespace; nothing reaches a real network. When the namespace
# cannot be made (not root, no "unshare" or "ip"), the program runs as it is with
# OVRA_UNREACHABLE_MISSING set to the reason, and skips what needs the address.
#
# Usage: run-with-unreachable-host.sh <test program> [arguments...]
set -u
program=$1
shift

skip() {
    OVRA_UNREACHABLE_MISSING="$1" exec "$program" "$@"
}

command -v unshare >/dev/null 2>&1 || skip "the \"unshare\" tool is missing" "$@"
command -v ip >/dev/null 2>&1 || skip "the \"ip\" tool is missing" "$@"
unshare -n true 2>/dev/null || skip "no network namespace can be made here (not root?)" "$@"

exec unshare -n bash -c '
    set -e
    ip link set lo up
    ip link add ovra-void0 type veth peer name ovra-void1
    ip addr add 10.78.0.1/24 dev ovra-void0
    ip link set ovra-void0 up
    ip link set ovra-void1 up
    ip neigh add 10.78.0.2 lladdr 02:00:00:00:00:02 dev ovra-void0 nud permanent
    export OVRA_UNREACHABLE_HOST=10.78.0.2
    exec "$@"
' run-with-unreachable-host "$program" "$@"
