#!/usr/bin/env bash
# Soak run: BATTLES automatic battles back to back (default 500) in one headless session of the
# game built with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (build-soak/).
# Fails when a sanitizer reports anything (a leak at exit included), when a battle gets stuck
# or the session ends early, or when the resident memory grows between battle 50 and the last
# battle by more than the margin (MARGIN_KB, default 2048 kB).
#   scripts/soak.sh [BATTLES] [SCALE]
# SCALE is how many times faster than real time a battle runs at its top speed (default 20).
# SOAK_BUILD=DIR uses the game of another sanitizer build (CI: build-asan) instead of building
# build-soak; FROM=N compares memory from battle N instead of 50.
# The battle lines are kept in DIR/soak.log, the sanitizers' output in DIR/soak.err.
set -euo pipefail
cd "$(dirname "$0")/.."
battles=${1:-500}
scale=${2:-20}
margin=${MARGIN_KB:-2048}
from=${FROM:-50}
build=${SOAK_BUILD:-build-soak}
if [ "$battles" -le "$from" ]; then
  echo "soak: run more than $from battles (memory is compared from battle $from on)" >&2
  exit 2
fi

if [ -z "${SOAK_BUILD:-}" ]; then
  cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRPG_SANITIZE=ON -DRPG_TESTS=OFF \
    -DRPG_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${BUILD_JOBS:-6}" --target rpg >/dev/null

dir=$(mktemp -d /tmp/rpg-soak-XXXXXX)
trap 'rm -rf "$dir"' EXIT
log=$build/soak.log
err=$build/soak.err
# A small quarantine, so that freed memory is reused within the first battles and the figures
# show what the game holds, not what the sanitizer keeps back.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16:malloc_context_size=20
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
status=0
RPG_AUTOPLAY_BATTLES=$battles RPG_AUTOPLAY_SCALE=$scale \
  "./$build/rpg" --headless --autoplay --seed 1 --save-dir "$dir" >"$log" 2>"$err" || status=$?
elapsed=$(( $(date +%s) - start ))

fail=0
if [ "$status" -ne 0 ]; then
  echo "soak: the game exited with $status" >&2
  fail=1
fi
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$err"; then
  echo "soak: the sanitizers reported:" >&2
  grep -E -A12 "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$err" | head -40 >&2
  fail=1
fi
if grep -q "stuck" "$log"; then
  grep "stuck" "$log" >&2
  fail=1
fi
python3 - "$log" "$battles" "$from" "$margin" "$elapsed" <<'PY' || fail=1
import re, sys
log, battles, start, margin, elapsed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rss, results = {}, {}
for line in open(log):
    m = re.match(r"battle (\d+): (\w+), rss (\d+) kB", line)
    if m:
        rss[int(m[1])] = int(m[3])
        results[m[2]] = results.get(m[2], 0) + 1
done = max(rss) if rss else 0
if done < battles:
    sys.exit(f"soak: only {done} of {battles} battles ended")
marks = sorted({1, 10, start, *range(100, battles + 1, 100), battles})
print("soak: resident memory by battle: " + ", ".join(f"{b}: {rss[b]} kB" for b in marks if b in rss))
peak = max(rss[b] for b in range(start, battles + 1))
growth = rss[battles] - rss[start]
print(f"soak: {battles} battles in {elapsed} s ({', '.join(f'{n} {r}' for r, n in sorted(results.items()))}); "
      f"memory from battle {start} to {battles}: {growth:+d} kB (peak {peak - rss[start]:+d} kB), margin {margin} kB")
if growth > margin or peak - rss[start] > 2 * margin:
    sys.exit("soak: memory grows from battle to battle")
PY
if [ "$fail" -ne 0 ]; then
  echo "soak: FAILED (battle lines in $log, sanitizer output in $err)" >&2
  exit 1
fi
echo "soak: passed, no leak reported"
