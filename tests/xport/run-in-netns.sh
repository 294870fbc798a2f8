#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one discovery test program inside network namespaces of its own, so that the discovery
# broadcast never reaches a real network:
#
#   program namespace               module namespace
#   xp0  10.77.0.1/24        <--->   xm0  10.77.0.2/24, hardware address 02:4f:56:77:00:02
#   route 255.255.255.255 dev xp0    lo   10.77.1.2/32, a module behind a router (no ARP entry)
#   route 10.77.1.0/24 via 10.77.0.2 lo   10.77.5.5/32, a sender without a route back to it
#
# The 10.77.x.x addresses exist only inside these two namespaces; neither has a link or a route
# to anything else. The test program runs in the program namespace and starts its fake modules
# in the module namespace with "ip netns exec". When the namespaces cannot be made (not root, no
# "ip"), the program runs with OVRA_XPORT_NETNS_MISSING set to the reason and skips its tests.
#
# Usage: run-in-netns.sh <test program> [arguments...]
set -u

program=$1
shift
arguments=("$@")

skip() {
    OVRA_XPORT_NETNS_MISSING="$1" exec "$program" "${arguments[@]}"
}

command -v ip >/dev/null 2>&1 || skip "the \"ip\" tool is missing"

# Test programs run in parallel: the process id keeps the names apart.
pns=ovra-xport-p$$
mns=ovra-xport-m$$
module_mac=02:4f:56:77:00:02

remove_namespace() {
    # Fake modules a failed test left behind live only in that namespace.
    local pids
    pids=$(ip netns pids "$1" 2>/dev/null)
    [ -n "$pids" ] && kill $pids 2>/dev/null
    ip netns del "$1" 2>/dev/null
}

teardown() {
    remove_namespace "$mns"
    remove_namespace "$pns"
}

# A run that was killed (a CTest time-out) could not tear down its namespaces.
for ns in $(ip netns list 2>/dev/null | grep -o '^ovra-xport-[pm][0-9]*'); do
    kill -0 "${ns#ovra-xport-?}" 2>/dev/null || remove_namespace "$ns"
done

if ! ip netns add "$pns" 2>/dev/null; then
    skip "cannot create a network namespace (root is needed)"
fi
trap teardown EXIT
trap 'exit 1' INT TERM

setup() {
    ip netns add "$mns" &&
    # Both ends are created inside the namespaces, never in the machine's own one.
    ip -n "$pns" link add xp0 type veth peer name xm0 netns "$mns" &&
    ip -n "$mns" link set xm0 address "$module_mac" &&
    ip -n "$pns" link set lo up &&
    ip -n "$mns" link set lo up &&
    ip -n "$pns" addr add 10.77.0.1/24 dev xp0 &&
    ip -n "$mns" addr add 10.77.0.2/24 dev xm0 &&
    ip -n "$mns" addr add 10.77.1.2/32 dev lo &&
    ip -n "$mns" addr add 10.77.5.5/32 dev lo &&
    ip -n "$pns" link set xp0 up &&
    ip -n "$mns" link set xm0 up &&
    # The limited broadcast needs a route; this one ends at the module namespace.
    ip -n "$pns" route add 255.255.255.255/32 dev xp0 &&
    ip -n "$pns" route add 10.77.1.0/24 via 10.77.0.2 &&
    # Accept replies from senders without a route back, so that such a probe can be tested.
    ip netns exec "$pns" sh -c 'echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter &&
                                echo 0 > /proc/sys/net/ipv4/conf/xp0/rp_filter'
}

# The veth pair carries traffic once both ends report a carrier.
link_up() {
    ip -n "$pns" link show xp0 | grep -q 'state UP' &&
    ip -n "$mns" link show xm0 | grep -q 'state UP'
}

wait_for_link() {
    local tries=0
    until link_up; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && return 1
        sleep 0.05
    done
}

if ! setup || ! wait_for_link; then
    echo "run-in-netns.sh: the test network could not be built" >&2
    exit 1
fi

OVRA_XPORT_NETNS="$pns" OVRA_XPORT_MODULE_NETNS="$mns" OVRA_XPORT_MODULE_MAC="$module_mac" \
    ip netns exec "$pns" "$program" "${arguments[@]}"
