#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same sources built with Qt 6 into build-qt6/, and the whole test suite run there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh qt6
cmake -S . -B build-qt6 -DOVRA_QT_MAJOR=6 -DBUILD_TESTING=ON >/dev/null
cmake --build build-qt6 -j"$(nproc)"
cd build-qt6
ctest --output-on-failure -j"$(nproc)"
