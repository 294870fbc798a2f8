#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The robustness run: a short run of every fuzz target (fuzz/README.md has the long ones), then
# the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Fails on any
# crash, hang, failed test or sanitizer report, also one from a program a test started.
#   FUZZ_SECONDS   time per fuzz target (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh robustness
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
status=0

echo "== Fuzz targets: build"
cmake -S . -B build-fuzz -DOVRA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers

echo "== Fuzz targets: ${fuzz_seconds} s each"
for corpus in fuzz/corpus/*/; do
    name=$(basename "$corpus")
    work=build-fuzz/corpus-work/$name
    artifacts=build-fuzz/artifacts/$name
    mkdir -p "$work" "$artifacts"
    max_len=4096
    [ "$name" = script ] && max_len=65536
    options=(-max_total_time="$fuzz_seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1
             -artifact_prefix="$artifacts/")
    [ -e "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    if build-fuzz/fuzz/fuzz_"$name" "${options[@]}" "$work" "$corpus" >"build-fuzz/fuzz_$name.log" 2>&1; then
        echo "fuzz_$name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/fuzz_$name.log" | grep -o '[0-9]*$') inputs, no finding"
    else
        echo "fuzz_$name: FINDING, input kept in $artifacts"
        tail -n 60 "build-fuzz/fuzz_$name.log"
        status=1
    fi
done

echo "== Sanitizer build and the whole test suite"
cmake -S . -B build-asan -DOVRA_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-asan -j"$jobs"
rm -rf build-asan/sanitizer-reports/*
(cd build-asan && ctest --output-on-failure -j"$jobs") || status=1
reports=(build-asan/sanitizer-reports/*)
if [ -e "${reports[0]}" ]; then
    echo "Sanitizer reports:"
    for report in "${reports[@]}"; do
        echo "--- $report"
        cat "$report"
    done
    status=1
fi
exit $status
