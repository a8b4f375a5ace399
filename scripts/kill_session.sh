#!/usr/bin/env bash
# Crash safety of a whole game session: plays autoplayed sessions with the real game binary
# (headless, --autoplay: the privacy screen, the course, walking the map, battles, and the
# errands the bot runs between them: the town's windows, chests, the shops) and kills it with
# SIGKILL at random moments, KILLS times in a row (default 200). Every run goes on from the save
# the one before left. After every kill the next start must find a whole save:
#   - `rpg --print-store` reads it with no problem reported and nothing set aside as broken;
#   - what it prints is exactly the values of the save file on disk (a whole save, no key taken
#     from its default because it was cut or damaged);
#   - the file is never older than the last save the killed run had completed: its writer notes
#     each write as it begins and ends it (RPG_SAVE_JOURNAL), and the file must be the text of
#     the last completed write or of one begun after it; in a run that completed none, the file
#     is the one the run started from or one it began;
#   - no key's write time is older than it was after the kill before;
#   - the map's lists still match the world: one entry per band of data/maps/world.tmj in each
#     of the five band lists, one per chest in the chests' list, the quest board's slots, every
#     entry well formed, no quest on the board twice, and the lists that go in pairs (the bag's
#     items and counts, the reserve's) of equal length.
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
state="$dir/state.json"
echo '{}' >"$state"

# What the world holds, from the map itself: the lengths the map's lists must have.
world=$(python3 - data/maps/world.tmj <<'PY'
import json, sys
counts = {"map_band": 0, "map_chest": 0}
def walk(layers):
    for layer in layers:
        if layer.get("type") == "group":
            walk(layer.get("layers", []))
        for o in layer.get("objects", []):
            kind = o.get("type") or o.get("class")
            if kind in counts:
                counts[kind] += 1
walk(json.load(open(sys.argv[1]))["layers"])
print(counts["map_band"], counts["map_chest"])
PY
)
read -r bands chests <<<"$world"

check() {
  # $1: the kill number, $2: the journal of the killed run. Reads the store as the next start
  # would and holds it against the file, the journal and the world.
  local n=$1 journal=$2 out err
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
  python3 - "$n" "$save" "$out" "$state" "$journal" "$bands" "$chests" <<'PY'
import json, os, re, sys
n, save, out, state_path, journal_path, bands, chests = sys.argv[1:]
bands, chests = int(bands), int(chests)
store = json.load(open(out))
state = json.load(open(state_path))
main = os.path.join(save, "save.json")
backup = os.path.join(save, "save.json.bak")

def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"

def fail(message):
    sys.exit(f"kill {n}: {message}")

path = main if os.path.exists(main) else backup if os.path.exists(backup) else None
if path is None:
    # Killed before the first save: the next start is a fresh one.
    keys, text_hash = {}, None
else:
    raw = open(path, "rb").read()
    text_hash = fnv1a(raw)
    keys = json.loads(raw)["keys"]
    values = {k: e["v"] for k, e in keys.items()}
    if values != store:
        diff = [k for k in store if values.get(k) != store[k]]
        fail(f"the store read at start differs from {os.path.basename(path)} in {diff[:8]}")

# The journal of the killed run: which writes began (with the hash of their text), which ended.
begun, done = {}, 0
if os.path.exists(journal_path):
    for line in open(journal_path):
        parts = line.split()
        if len(parts) == 3 and parts[0] == "begin":
            begun[int(parts[1])] = parts[2]
        elif len(parts) == 3 and parts[0] == "done" and parts[2] == "ok":
            done = max(done, int(parts[1]))
if done:
    if path != main:
        fail(f"save {done} was complete, but there is no {os.path.basename(main)}")
    if not any(k >= done and h == text_hash for k, h in begun.items()):
        fail(f"the file is older than save {done}, the last the run completed")
elif text_hash != state.get("hash") and text_hash not in begun.values():
    fail("the file is neither the one the run started from nor one it wrote")

seen = state.get("times", {})
back = [k for k, t in seen.items() if keys.get(k, {}).get("t", 0) < t]
if back:
    k = back[0]
    fail(f"{len(back)} keys went back to an older write, e.g. {k}: "
         f"written at {seen[k]}, now {keys.get(k, {}).get('t', 0)}")

# The map's lists against the world. A list the game has not written yet is empty.
def entries(key):
    text = store[key]
    if text == "":
        return None
    if not text.endswith(";"):
        fail(f"{key} does not end with ';': {text[-40:]!r}")
    return text[:-1].split(";")

whole = re.compile(r"-?\d+$")
def check_list(key, length, pattern, what):
    items = entries(key)
    if items is None:
        return None
    if len(items) != length:
        fail(f"{key} has {len(items)} entries for the world's {length} {what}")
    bad = [i for i, e in enumerate(items) if not re.fullmatch(pattern, e)]
    if bad:
        fail(f"{key} has malformed entries at {bad[:5]}: {[items[i] for i in bad[:5]]}")
    return items

band_lists = {
    "EnemySpawnTime": r"-?\d+",
    "EnemyIsDead": r"[tf]",
    "EnemyLvls": r"\d+",
    "MaxEnemyIndex": r"[123]",
    "EnemyPawns": r"\d+-\d+-\d+",
}
written = [k for k in band_lists if store[k] != ""]
if written and len(written) != len(band_lists):
    fail(f"only some of the band lists are written: {written}")
for key, pattern in band_lists.items():
    check_list(key, bands, pattern, "bands")
check_list("ChestSpawnTime", chests, r"-?\d+", "chests")
quest_lists = ["AcceptedQuests", "ValueInQuest", "CurValueInQuest"]
for key in quest_lists:
    check_list(key, 6, r"-?\d+", "quest slots")
accepted = entries("AcceptedQuests")
if accepted:
    ids = [q for q in accepted[1:] if q != "0"]
    if len(set(ids)) != len(ids):
        fail(f"a quest is on the board twice: {accepted}")
# Equiped_value is one constant text, not a list beside Equiped_id.
for a, b in (("Inventory_Id", "Inventory_Value"), ("ReserveId", "ReserveValue")):
    if len(store[a].split(";")) != len(store[b].split(";")):
        fail(f"{a} and {b} differ in length: {store[a]!r} / {store[b]!r}")

state = {"hash": text_hash, "times": {k: e["t"] for k, e in keys.items()},
         "completed": state.get("completed", 0) + (1 if done else 0)}
json.dump(state, open(state_path, "w"))
PY
}

n=0
saved=0
while read -r delay; do
  n=$((n + 1))
  # 0.03 s to 1.2 s: from the process start to many battles in.
  wait_s=$(awk -v d="$delay" 'BEGIN { printf "%.3f", d * 30 }')
  journal="$dir/journal"
  rm -f "$journal"
  RPG_SAVE_JOURNAL="$journal" "$rpg" --headless --autoplay --seed "$((seed + n))" --save-dir "$save" \
    --duration 100000 >/dev/null 2>&1 &
  pid=$!
  sleep "$wait_s"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "$n" "$journal"
  [ -f "$save/save.json" ] && saved=$((saved + 1))
done < <("$tool" --delays "$kills" "$seed")

if [ "$saved" -eq 0 ]; then
  echo "kill session: no save was ever made in $kills runs" >&2
  exit 1
fi
python3 - "$dir/store.json" "$state" "$n" <<'PY'
import json, sys
store, state, n = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3]
print(f"kill session: {n} kills, every start found a whole save, never older than the last "
      f"completed one ({state['completed']} runs had completed a save when killed), and the "
      f"map's lists matched the world")
print(f"  the session so far: {store['LogMatches']} battles ({store['LogWins']} won), course stage "
      f"{store['Training']}, zone {store['Zone']}, {store['LogOpenFullChests']} chests opened, "
      f"{store['LogBytFullChests']} bought, {store['LogQuestsComplete']} quests done, "
      f"{store['LogFullCreatedItems']} items made, {store['Npc2Purchases']} purchases from the merchant")
PY
