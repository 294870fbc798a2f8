#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages the build and the tests need, as root or through sudo.
# With the argument "robustness" also what the sanitizer build and the fuzz targets need; with
# "qt6" also what the build with Qt 6 needs (tools/test-qt6.sh).
set -euo pipefail
packages=(build-essential cmake pkg-config qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
          libqt5charts5-dev libqt5svg5-dev qttools5-dev-tools iproute2 procps xvfb xauth libxml2-utils python3-junitparser)
robustness_packages=(clang libclang-rt-14-dev)
[ "${1:-}" = robustness ] && packages+=("${robustness_packages[@]}")
# Core5Compat keeps QRegExp for the script patterns; Charts needs the OpenGL development files,
# which its package does not pull in.
qt6_packages=(qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-5compat-dev qt6-charts-dev qt6-svg-dev
              libqt6opengl6-dev qt6-tools-dev-tools qt6-l10n-tools)
[ "${1:-}" = qt6 ] && packages+=("${qt6_packages[@]}")
# The install test validates the desktop entry, the metadata and the manual pages; with the
# argument "package" also what tools/package.sh needs to build and check the Debian packages
# (debhelper brings strip-nondeterminism; diffoscope, when installed, shows what differs between
# two builds that should be identical).
packages+=(desktop-file-utils appstream man-db)
[ "${1:-}" = package ] && packages+=(build-essential debhelper dpkg-dev file fakeroot lintian git)
# With the argument "tests" also what only the tests need: the mDNS search is tested against a
# real Avahi daemon, which the test starts inside a network namespace of its own; USB instruments
# behind the kernel's usbtmc driver are emulated by umockdev.
[ "${1:-}" = tests ] && packages+=(avahi-daemon umockdev libumockdev-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
# The Avahi daemon must never start on this machine's own network: the package would start it and
# enable it for the next boot. policy-rc.d forbids the start during the install, and where systemd
# runs its units are masked first, which also stops D-Bus from starting it on demand.
if [[ " ${missing[*]} " == *" avahi-daemon "* ]]; then
    if [ -d /run/systemd/system ]; then
        $sudo systemctl mask avahi-daemon.service avahi-daemon.socket >/dev/null
    fi
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
        $sudo chmod 755 /usr/sbin/policy-rc.d
        trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
    fi
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
