#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (build-fuzz/) and runs each for SECONDS
# (default 5), JOBS targets at a time (default 1).
#   scripts/fuzz.sh                       short run of every target (as CI does)
#   JOBS=2 scripts/fuzz.sh 600            ten minutes each, two at a time
#   scripts/fuzz.sh 60 fuzz_script        one target
# The working corpus grows in build-fuzz/corpus/<target>/ (seeded from tests/fuzz/corpus/<name>/,
# where <name> is the target without "fuzz_"); findings go to build-fuzz/findings/ and each
# target's output to build-fuzz/<target>.log. Replay a finding with
#   build-fuzz/<target> build-fuzz/findings/<target>-crash-...
# Exit 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
jobs=${JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRPG_FUZZ=ON -DRPG_TESTS=OFF -DRPG_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mkdir -p build-fuzz/findings
# The save and cloud targets keep their folders in memory; the settings files are read by the
# system's own calls, so their target writes a small file per input: keep that in memory too.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

targets=()
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target named $*" >&2
  exit 2
fi
# Only the targets that run: the game and its tools are not built here.
cmake --build build-fuzz -j"${BUILD_JOBS:-6}" --target "${targets[@]}" >/dev/null

run_one() {
  local name=$1
  local seeds=tests/fuzz/corpus/${name#fuzz_}
  local work=build-fuzz/corpus/$name
  mkdir -p "$work"
  if [ -d "$seeds" ]; then cp -n "$seeds"/* "$work"/ 2>/dev/null || true; fi
  if ./build-fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/findings/"$name"- "$work" >build-fuzz/"$name".log 2>&1; then
    local done_line
    done_line=$(grep -E '^#[0-9]+.*DONE' build-fuzz/"$name".log | tail -1 || true)
    echo "-- $name: ${seconds}s, no finding: $done_line"
  else
    echo "-- $name: FINDING after at most ${seconds}s, see build-fuzz/$name.log and build-fuzz/findings/"
    grep -E 'ERROR|runtime error|invariant|SUMMARY' build-fuzz/"$name".log | head -5
    return 1
  fi
}

status=0
pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
