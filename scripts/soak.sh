#!/usr/bin/env bash
# Soak run: BATTLES automatic battles back to back (default 500) in one headless session of the
# game built with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (build-soak/).
# Fails when a sanitizer reports anything (a leak at exit included), when a battle gets stuck
# or the session ends early, or when the memory the game holds grows between battle 50 and the
# last battle by more than HEAP_MARGIN_KB (default 256 kB). That is the heap in use as the
# sanitizer counts it: the resident memory of a sanitizer build grows by itself (its allocator
# keeps freed memory back and never gives it to the system), so it is printed but not judged.
# With RSS_BUILD=DIR (a build without sanitizers) the same battles run there too, and its
# resident memory must not grow by more than RSS_MARGIN_KB (default 1024 kB).
#   scripts/soak.sh [BATTLES] [SCALE]
# SCALE is how many times faster than real time a battle runs at its top speed (default 20).
# SOAK_BUILD=DIR uses the game of another sanitizer build (CI: build-asan) instead of building
# build-soak (NO_BUILD=1: the builds as they are); FROM=N compares memory from battle N instead
# of 50.
# The battle lines are kept in DIR/soak.log, the sanitizers' output in DIR/soak.err.
set -euo pipefail
cd "$(dirname "$0")/.."
battles=${1:-500}
scale=${2:-20}
heap_margin=${HEAP_MARGIN_KB:-256}
rss_margin=${RSS_MARGIN_KB:-1024}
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
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j"${BUILD_JOBS:-6}" --target rpg >/dev/null

dir=$(mktemp -d /tmp/rpg-soak-XXXXXX)
trap 'rm -rf "$dir"' EXIT
log=$build/soak.log
err=$build/soak.err
# A moderate quarantine (freed memory held back to catch a use after free) keeps the sanitizer
# build's resident memory modest.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16:malloc_context_size=20
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
status=0
data=()
[ -n "${DATA_DIR:-}" ] && data=(--data-dir "$DATA_DIR")
# Battles with walking between them: the town's errands are left out so the battles follow
# each other.
RPG_AUTOPLAY_BATTLES=$battles RPG_AUTOPLAY_SCALE=$scale RPG_AUTOPLAY_ERRANDS=0 \
  "./$build/rpg" --headless --autoplay --seed 1 --save-dir "$dir" "${data[@]}" >"$log" 2>"$err" || status=$?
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

# judge LOG WHAT MARGIN LABEL: WHAT is rss or heap.
judge() {
  python3 - "$1" "$2" "$3" "$4" "$battles" "$from" <<'PY'
import re, sys
log, what, margin, label, battles, start = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
mem, results = {}, {}
for line in open(log):
    m = re.match(r"battle (\d+): (\w+), rss (\d+) kB, heap (\d+) kB", line)
    if m:
        mem[int(m[1])] = dict(rss=int(m[3]), heap=int(m[4]))[what]
        results[m[2]] = results.get(m[2], 0) + 1
done = max(mem) if mem else 0
if done < battles:
    sys.exit(f"soak: {label}: only {done} of {battles} battles ended")
marks = sorted({1, 10, start, *range(100, battles + 1, 100), battles})
print(f"soak: {label}, {what} by battle: " + ", ".join(f"{b}: {mem[b]} kB" for b in marks if b in mem))
growth = mem[battles] - mem[start]
peak = max(mem[b] for b in range(start, battles + 1)) - mem[start]
print(f"soak: {label}: {battles} battles ({', '.join(f'{n} {r}' for r, n in sorted(results.items()))}); "
      f"{what} from battle {start} to {battles}: {growth:+d} kB (highest {peak:+d} kB)"
      + (f", margin {margin} kB" if margin >= 0 else ", not judged"))
if margin >= 0 and (growth > margin or peak > 2 * margin):
    sys.exit(f"soak: {label}: {what} grows from battle to battle")
PY
}
judge "$log" heap "$heap_margin" "sanitizer build" || fail=1
judge "$log" rss -1 "sanitizer build" || fail=1
echo "soak: sanitizer build: $battles battles in $elapsed s"

if [ -n "${RSS_BUILD:-}" ]; then
  [ -n "${NO_BUILD:-}" ] || cmake --build "$RSS_BUILD" -j"${BUILD_JOBS:-6}" --target rpg >/dev/null
  plain="$RSS_BUILD/soak.log"
  rm -rf "$dir"/*
  RPG_AUTOPLAY_BATTLES=$battles RPG_AUTOPLAY_SCALE=$scale RPG_AUTOPLAY_ERRANDS=0 \
    "./$RSS_BUILD/rpg" --headless --autoplay --seed 1 --save-dir "$dir" "${data[@]}" >"$plain" 2>/dev/null || {
      echo "soak: the game of $RSS_BUILD failed" >&2
      fail=1
    }
  judge "$plain" rss "$rss_margin" "$RSS_BUILD" || fail=1
fi

if [ "$fail" -ne 0 ]; then
  echo "soak: FAILED (battle lines in $log, sanitizer output in $err)" >&2
  exit 1
fi
echo "soak: passed, no leak reported"
