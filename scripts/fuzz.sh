#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for SECONDS (default 60), a few at a time,
# each from a corpus seeded with the shipped content. Usage: scripts/fuzz.sh [SECONDS] [harness ...]
# Findings (crash-*, leak-*, timeout-*, oom-* files) land in build-fuzz/findings/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/install-deps.sh
bash scripts/install-deps.sh --fuzz

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBP_FUZZ=ON \
  -DBP_TESTS=OFF -DBP_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >build-fuzz.log 2>&1 || { tail -n 30 build-fuzz.log; exit 1; }

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz/fuzz_*; do harnesses+=("$(basename "$f")"); done
fi

packaged=build-fuzz/StreamingAssets/BundelRes
seed() { # harness → the files its corpus starts from
  case "$1" in
    fuzz_chapter) ls content/resfile/chapter/*.asset tests/play/chapters/* ;;
    fuzz_data_asset) ls content/resfile/config/*.asset content/resfile/assets/pymater/* content/Resources/*.asset ;;
    fuzz_template) find content/resfile/prefabs content/resfile/3dpref -name '*.prefab' ;;
    fuzz_scene) ls content/scenes/*.json ;;
    fuzz_version_file) ls "$packaged"/VersionFile.txt "$packaged"/NameMapping.txt ;;
    fuzz_bundle) ls "$packaged"/*.ab | head -n 8 ;;
    fuzz_input_script) ls tests/play/solutions/*.txt ;;
    *) ls fuzz/seeds/"${1#fuzz_}"/* 2>/dev/null || true ;;
  esac
}

run_one() {
  local h=$1 corpus=build-fuzz/corpus/$1 findings=build-fuzz/findings/$1
  mkdir -p "$corpus" "$findings"
  seed "$h" | while read -r f; do [ -f "$f" ] && cp -n "$f" "$corpus/" || true; done
  if ls fuzz/seeds/"${h#fuzz_}"/* >/dev/null 2>&1; then cp -n fuzz/seeds/"${h#fuzz_}"/* "$corpus/"; fi
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/fuzz/$h" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"build-fuzz/findings/$h.log" 2>&1 || true
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/findings/$h.log" | grep -o '[0-9]*$' | tail -n 1 || echo 0)
  echo "fuzz $h executions ${execs:-0} findings $(ls "$findings" | wc -l) corpus $(ls "$corpus" | wc -l)"
}

parallel=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$parallel" -ge 1 ] || parallel=1
running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait
