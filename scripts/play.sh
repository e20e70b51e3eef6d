#!/usr/bin/env bash
# Installs, builds and starts the game in a window, at chapter 1 unless other arguments are
# given (they go to the game: e.g. --play-chapter 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the game and its packaged content (with the tool that packages it): no tests, no benchmarks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBP_TESTS=OFF -DBP_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target ballpuzzle content_package
[ $# -gt 0 ] || set -- --play-chapter 1
exec build/ballpuzzle "$@"
