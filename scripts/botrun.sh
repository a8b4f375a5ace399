#!/usr/bin/env bash
# A long run of the automatic player from a fresh save, headless: HOURS hours of play (default
# 10). The player goes through the training course, then plays the open world: bands, chests,
# the forge, the shops, the quest board and every zone in turn. At the end the game prints a
# summary (level, zones visited, battles won and lost, quests done, items made, chests opened,
# purchases). The run fails when the game exits with an error, when the hero makes no progress
# for 10 minutes of play (the game says "stuck"), when it hangs (no end within the wall-clock
# limit, default 3 hours), when the course was not finished, or when a run of an hour or more
# did not visit all six zones.
#   scripts/botrun.sh [HOURS] [BUILD_DIR]
# SEED=N picks the seed (default 1); LIMIT_S the wall-clock limit in seconds; DATA_DIR=DIR plays
# with a copy of the game data (a long run keeps the data it started with while the tree
# changes); the game's output is kept in BUILD_DIR/botrun.log.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-10}
build=${2:-build}
seed=${SEED:-1}
limit=${LIMIT_S:-10800}
rpg="$build/rpg"
if [ ! -x "$rpg" ]; then
  echo "botrun: $rpg is missing; build the game first" >&2
  exit 2
fi
seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')
dir=$(mktemp -d /tmp/rpg-botrun-XXXXXX)
trap 'rm -rf "$dir"' EXIT
log="$build/botrun.log"
start=$(date +%s)
status=0
# Battles run 20 times faster than real time at their top speed; the map runs at its own pace.
data=()
[ -n "${DATA_DIR:-}" ] && data=(--data-dir "$DATA_DIR")
RPG_AUTOPLAY_SCALE=${RPG_AUTOPLAY_SCALE:-20} timeout -k 10 "$limit" \
  "$rpg" --headless --autoplay --seed "$seed" --save-dir "$dir/save" --duration "$seconds" "${data[@]}" >"$log" 2>&1 ||
  status=$?
elapsed=$(( $(date +%s) - start ))

fail=0
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "botrun: the game hung (no end after $limit s)" >&2
  fail=1
elif [ "$status" -ne 0 ]; then
  echo "botrun: the game exited with $status" >&2
  fail=1
fi
grep "stuck" "$log" >&2 && fail=1
summary=$(grep "^autoplay summary:" "$log" | tail -1 || true)
if [ -z "$summary" ]; then
  echo "botrun: no summary (see $log)" >&2
  exit 1
fi
echo "$summary"
echo "botrun: $hours h of play in $elapsed s"
"$rpg" --print-store --save-dir "$dir/save" "${data[@]}" 2>/dev/null | python3 -c '
import json, sys
s = json.load(sys.stdin)
keys = ["Training", "Experience", "Coins", "Crystal", "LogMatches", "LogWins", "LogLoses", "LogQuestsComplete",
        "LogFullCreatedItems", "LogOpenFullChests", "LogBytFullChests", "LogFullReturns"]
print("botrun: store: " + ", ".join(f"{k} {s.get(k)}" for k in keys))
' || fail=1
case "$summary" in
  *"course stage 10,"*) ;;
  *) echo "botrun: the course was not finished" >&2; fail=1 ;;
esac
zones=$(sed -E 's/.*zones visited ([0-9]+).*/\1/' <<<"$summary")
# A run of an hour or more goes everywhere; a short one (CI) only has to finish the course.
if awk -v h="$hours" 'BEGIN { exit !(h >= 1) }' && [ "$zones" -lt 6 ]; then
  echo "botrun: only $zones of 6 zones visited" >&2
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  echo "botrun: FAILED (the game's output is in $log)" >&2
  exit 1
fi
echo "botrun: passed"
