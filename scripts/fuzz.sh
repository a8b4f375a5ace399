#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for SECONDS (default 5).
#   scripts/fuzz.sh          short run of every target (as CI does)
#   scripts/fuzz.sh 600      ten minutes each
#   scripts/fuzz.sh 60 fuzz_script   one target
# Findings are written to build-fuzz/findings/; the seed corpus is tests/fuzz/corpus/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
only=${2:-}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRPG_FUZZ=ON -DRPG_TESTS=OFF -DRPG_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
mkdir -p build-fuzz/findings
status=0
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  seeds=tests/fuzz/corpus/${name#fuzz_}
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "-- $name for ${seconds}s"
  if ! ./build-fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/findings/"$name"- "$work" >build-fuzz/"$name".log 2>&1; then
    echo "   FINDING: see build-fuzz/$name.log and build-fuzz/findings/"
    tail -20 build-fuzz/"$name".log
    status=1
  else
    grep -E '^#[0-9]+.*DONE' build-fuzz/"$name".log | tail -1 || true
  fi
done
exit $status
