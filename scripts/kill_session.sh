#!/usr/bin/env bash
# Crash safety of a whole game session: plays automatic battles with the real game binary
# (headless, --autoplay: it saves at the start-up screens, on the map and at every start and end
# of a battle) and kills it with SIGKILL at random moments, KILLS times in a row (default 200).
# After every kill the next start must find a whole save:
#   - `rpg --print-store` reads it with no problem reported and nothing set aside as broken;
#   - what it prints is exactly the values of the save file on disk (a whole save, no key taken
#     from its default because it was cut or damaged);
#   - no key's write time is older than it was after the kill before (the game goes on from the
#     save it finds, so an older save coming back, or a fresh start, would show as a key going
#     back in time): only the writes not yet saved are lost.
# The kill moments come from the game's own random source (savekill --delays), scaled to the
# length of a session's first seconds.
#   scripts/kill_session.sh [BUILD_DIR] [KILLS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
kills=${2:-200}
seed=${3:-11}
rpg="$build_dir/rpg"
tool="$build_dir/savekill"
for f in "$rpg" "$tool"; do
  if [ ! -x "$f" ]; then
    echo "kill session: $f is missing; build the game and the savekill tool first" >&2
    exit 2
  fi
done

dir=$(mktemp -d /tmp/rpg-killsession-XXXXXX)
trap 'rm -rf "$dir"' EXIT
save="$dir/save"
mkdir -p "$save"
seen="$dir/seen.json"
echo '{}' >"$seen"

check() {
  # $1: the kill number. Reads the store as the next start would and compares it with the file.
  local n=$1 out err
  out="$dir/store.json"
  err="$dir/store.err"
  if ! "$rpg" --print-store --save-dir "$save" >"$out" 2>"$err"; then
    echo "kill $n: the next start failed:" >&2
    cat "$err" >&2
    return 1
  fi
  if compgen -G "$save/save.broken*" >/dev/null; then
    echo "kill $n: a save was set aside as damaged: $(ls "$save")" >&2
    return 1
  fi
  if grep -q "could not be read" "$err"; then
    echo "kill $n: the next start reported a problem:" >&2
    cat "$err" >&2
    return 1
  fi
  python3 - "$n" "$save" "$out" "$seen" <<'PY'
import json, os, sys
n, save, out, seen_path = sys.argv[1:]
store = json.load(open(out))
main = os.path.join(save, "save.json")
backup = os.path.join(save, "save.json.bak")
path = main if os.path.exists(main) else backup if os.path.exists(backup) else None
if path is None:
    # Killed before the first save: the next start is a fresh one.
    keys = {}
else:
    keys = json.load(open(path))["keys"]
    values = {k: e["v"] for k, e in keys.items()}
    if values != store:
        diff = [k for k in store if values.get(k) != store[k]]
        sys.exit(f"kill {n}: the store read at start differs from {os.path.basename(path)} in {diff[:8]}")
seen = json.load(open(seen_path))
back = [k for k, t in seen.items() if keys.get(k, {}).get("t", 0) < t]
if back:
    k = back[0]
    sys.exit(f"kill {n}: {len(back)} keys went back to an older write, e.g. {k}: "
             f"written at {seen[k]}, now {keys.get(k, {}).get('t', 0)}")
json.dump({k: e["t"] for k, e in keys.items()}, open(seen_path, "w"))
PY
}

n=0
saved=0
while read -r delay; do
  n=$((n + 1))
  # 0.03 s to 1.2 s: from the process start to many battles in.
  wait_s=$(awk -v d="$delay" 'BEGIN { printf "%.3f", d * 30 }')
  "$rpg" --headless --autoplay --seed "$((seed + n))" --save-dir "$save" --duration 100000 \
    >/dev/null 2>&1 &
  pid=$!
  sleep "$wait_s"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "$n"
  [ -f "$save/save.json" ] && saved=$((saved + 1))
done < <("$tool" --delays "$kills" "$seed")

if [ "$saved" -eq 0 ]; then
  echo "kill session: no save was ever made in $kills runs" >&2
  exit 1
fi
matches=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["LogKillPawns"])' "$dir/store.json")
echo "kill session: $n kills, every start found a whole save that was never older than the last (pawns defeated so far: $matches)"
