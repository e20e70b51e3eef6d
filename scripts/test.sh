#!/usr/bin/env bash
# Installs, builds and runs every test, under AddressSanitizer and UndefinedBehaviorSanitizer
# (one build, so a machine with two cores finishes well inside half an hour). Only what the tests
# run is built: the benchmarks and their load tool stay out (a Release build has them, see
# README.md). CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# -g1 keeps the line tables the sanitizers' reports print, without the rest of the debug info.
configure() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DBP_SANITIZE=ON \
        -DBP_BENCH=OFF "$@" >/dev/null
}
configure -DBP_UNITY=ON
if ! cmake --build build-asan -j "$jobs"; then
  # Two files of one folder with a helper of the same name clash only when batched together: say
  # so, and still run every test on a file-by-file build.
  echo "test.sh: the batched (unity) build failed; give the clashing helpers distinct names or list" \
       "the file in its folder's bp_unity_alone(). Building file by file instead." >&2
  configure -DBP_UNITY=OFF
  cmake --build build-asan -j "$jobs"
fi
cd build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs"
