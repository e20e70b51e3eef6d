#!/usr/bin/env bash
# Installs, builds and runs every test, under AddressSanitizer and UndefinedBehaviorSanitizer
# (one build, so a machine with two cores finishes well inside half an hour). The benchmarks are
# compiled too, so they keep building. CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBP_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
cd build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs"
