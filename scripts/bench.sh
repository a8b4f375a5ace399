#!/usr/bin/env bash
# Builds the benchmarks in Release (build-perf/) and runs them all, then prints one line per
# figure: the median of three runs, with the ratio to its limit where there is one. A limit that
# is itself measured (the raw Box2D step) is measured in the same run.
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh store      only the programs whose name contains "store"
# The JSON of each program is kept in build-perf/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
build=build-perf
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRPG_BENCH=ON >/dev/null
targets=()
for src in bench/*.cpp; do
  name=$(basename "$src" .cpp)
  if [ -n "$only" ] && [[ "$name" != *"$only"* ]]; then continue; fi
  targets+=("$name")
done
out=$build/bench-results
mkdir -p "$out"
rm -f "$out"/*.json
if ! cmake --build "$build" -j"${BUILD_JOBS:-6}" --target "${targets[@]}" >"$out/build.log" 2>&1; then
  grep -E "error" "$out/build.log" | head -20 >&2
  echo "bench: the build failed (see $out/build.log)" >&2
  exit 1
fi
for name in "${targets[@]}"; do
  "$build/$name" --benchmark_format=json --benchmark_min_time="${MIN_TIME:-0.3}" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    >"$out/$name.json" 2>"$out/$name.log"
done
machine="$(nproc) threads, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
python3 - "$out" "$machine" <<'PY'
import glob, json, os, sys
out, machine = sys.argv[1], sys.argv[2]
res = {}
for f in sorted(glob.glob(os.path.join(out, "*.json"))):
    program = os.path.basename(f)[:-5]
    with open(f) as fh:
        data = json.load(fh)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        name = b.get("run_name", b["name"])
        res[f"{program}/{name}"] = dict(cpu=b["cpu_time"] * scale, real=b["real_time"] * scale, b=b)

def find(key):
    # A benchmark with a fixed iteration count carries it in its name ("BM_X/iterations:8").
    if key in res:
        return res[key]
    for k, r in res.items():
        if k.startswith(key + "/iterations:"):
            return r
    return None

def get(key, what="cpu"):
    r = find(key)
    return r[what] if r else None

def counter(key, name):
    r = find(key)
    return r["b"].get(name) if r else None

def line(label, value, unit="us", limit=None, limit_label="", target=None):
    if value is None:
        return
    text = f"{label}: {value:.3f} {unit}"
    if limit:
        text += f"  (ratio {value / limit:.2f} to {limit_label} {limit:.3f} {unit}"
        if target is not None:
            text += f"; target at most {target}: {'met' if value / limit <= target else 'NOT MET'}"
        text += ")"
    print(text)

print(f"machine: {machine}")
# Physics and the battle.
line("physics step, adapter, 6 moving circles + 4 walls", get("bench_physics/BM_AdapterStep"),
     limit=get("bench_physics/BM_RawBox2DStep"), limit_label="raw Box2D step")
line("physics step, adapter, resting", get("bench_physics/BM_AdapterStepResting"),
     limit=get("bench_physics/BM_RawBox2DStepResting"), limit_label="raw Box2D step")
frame, raw = get("bench_battle/BM_BattleFrame"), get("bench_battle/BM_RawBox2DStep")
line("battle frame: battle logic + physics, one step", frame, limit=raw,
     limit_label="raw Box2D step of the same board", target=1.5)
if frame and raw:
    moving = counter("bench_battle/BM_BattleFrame", "moving_share")
    if moving is not None:
        print(f"  (pawns moving in {moving * 100:.0f}% of the measured frames)")
x = counter("bench_battle/BM_WholeAutoBattleSpeed3", "realtime_x")
if x is not None:
    per = counter("bench_battle/BM_WholeAutoBattleSpeed3", "player_s/battle")
    print(f"whole auto-battle at speed 3, headless: {x:.0f} times faster than real time "
          f"(ratio {x / 1000:.2f} to the target of 1000; {per:.1f} s of a player's time a battle)")
# The save store.
line("store Save without the disk flush", get("bench_store/BM_SaveWithoutFlush"), limit=100.0,
     limit_label="the target", target=1.0)
direct, tree = get("bench_store/BM_SaveSerialiseOnly"), get("bench_store/BM_SaveSerialiseViaDocument")
line("  of which the text of the save", direct, limit=tree, limit_label="building it through a JSON document")
line("  of which the file: temp file, backup link, rename (CPU)", get("bench_store/BM_SaveFileWriteOnly"))
line("  the file, wall-clock time", get("bench_store/BM_SaveFileWriteOnly", "real"))
line("store Save with the disk flush, wall-clock time", get("bench_store/BM_SaveWithFlush", "real"))
line("store Load with the merge of a full cloud copy, main thread", get("bench_store/BM_LoadAndMergeFullCloudCopy"),
     limit=100.0, limit_label="the target", target=1.0)
line("store Load with the merge of a full cloud copy, all threads",
     get("bench_store/BM_LoadAndMergeFullCloudCopy/process_time"), limit=100.0, limit_label="the target", target=1.0)
line("  of which reading the file (cloud thread)", get("bench_store/BM_ReadCloudCopyFile"))
line("  of which reading the cloud copy's JSON (cloud thread)", get("bench_store/BM_ParseCloudCopy"),
     limit=get("bench_store/BM_ParseCloudCopyViaLibrary"), limit_label="the JSON library alone")
line("  of which the merge (main thread)", get("bench_store/BM_MergeOnly"))
# Start-up.
line("start-up to the first frame of the loading screen", get("bench_startup/BM_StartupToLoadingScreen/process_time"))
line("  of which opening the store (a late game's save)", get("bench_startup/BM_StartupOpenStore"))
line("  of which reading the catalogues", get("bench_startup/BM_StartupReadCatalogues"))
line("  of which the loading screen's scene and first frame",
     get("bench_startup/BM_StartupLoadingSceneFirstFrame/process_time"))
PY
