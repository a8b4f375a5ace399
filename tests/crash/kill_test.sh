#!/usr/bin/env bash
# Long form of the save crash test: kills a saving program 200 times (or KILLS) at random
# moments and checks after each kill that the next start reads a whole save that is never older
# than the one seen before. Not part of ctest; run it from CI or by hand:
#   tests/crash/kill_test.sh [BUILD_DIR] [KILLS] [SEED]
set -euo pipefail

build_dir=${1:-build}
kills=${2:-200}
seed=${3:-7}
tool="$build_dir/savekill"
if [ ! -x "$tool" ]; then
  echo "kill test: $tool is missing; build the savekill target first" >&2
  exit 2
fi

dir=$(mktemp -d /tmp/rpg-killtest-XXXXXX)
trap 'rm -rf "$dir"' EXIT

seen=0
n=0
while read -r delay; do
  n=$((n + 1))
  "$tool" "$dir" 2>/dev/null &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  if ! out=$("$tool" --check "$dir" 2>&1); then
    echo "kill $n: the save could not be read after the kill: $out" >&2
    exit 1
  fi
  coins=${out##* }
  if [ "$coins" -lt "$seen" ]; then
    echo "kill $n: an older save came back (coins $coins after $seen)" >&2
    exit 1
  fi
  seen=$coins
  if compgen -G "$dir/save.broken*" >/dev/null; then
    echo "kill $n: a save was set aside as damaged" >&2
    exit 1
  fi
done < <("$tool" --delays "$kills" "$seed")

if [ "$seen" -le 0 ]; then
  echo "kill test: no save completed in $kills runs" >&2
  exit 1
fi
echo "kill test: $n kills, every start found a whole save (last coins $seen)"
