#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh tests
bash tools/build.sh -DBUILD_TESTING=ON
cd build
ctest --output-on-failure -j"$(nproc)"
