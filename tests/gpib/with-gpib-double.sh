#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with the GPIB and VISA library doubles of the test suite in place of the real
# libraries, for example a script over GPIB:
#   tests/gpib/with-gpib-double.sh build/ovra-script --gpib 5 my.script
# OVRA_GPIB_DOUBLE_BUS sets the bus (default: one listener at 5 answering
# "ovra,GPIB double,0,1.0"), OVRA_GPIB_DOUBLE_LOG and OVRA_VISA_DOUBLE_LOG name files that
# receive every library call. OVRA_BUILD_DIR names the build folder (default: build).
set -euo pipefail
build=${OVRA_BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build}
doubles="$build/tests/gpib/doubles"
if [ ! -e "$doubles/libni4882.so" ]; then
  echo "No library doubles in $doubles: build the project first." >&2
  exit 1
fi
export LD_LIBRARY_PATH="$doubles${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$@"
