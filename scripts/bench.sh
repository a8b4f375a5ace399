#!/usr/bin/env bash
# Builds the benchmarks in Release (build-perf/) and runs them all, then prints one line per
# figure: the median of three runs, with the ratio to its limit where there is one. A limit that
# is itself measured (the raw Box2D step) is measured in the same run.
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh store      only the programs whose name contains "store"
# The JSON of each program is kept in <build>/bench-results/ (BENCH_BUILD picks another build
# folder than build-perf/). Drawn frames use SDL's software renderer into an offscreen surface.
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
build=${BENCH_BUILD:-build-perf}
export SDL_RENDER_DRIVER=software
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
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
        ratio = value / limit
        text += f"  (ratio {ratio:.{3 if ratio < 0.1 else 2}f} to {limit_label} {limit:.3f} {unit}"
        if target is not None:
            text += f"; target at most {target}: {'met' if value / limit <= target else 'NOT MET'}"
        text += ")"
    print(text)

print(f"machine: {machine}; load average {os.getloadavg()[0]:.1f} at the end of the run")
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
line("store save written to disk without the flush (Save and the writer's write), wall-clock time",
     get("bench_store/BM_SaveWrittenWithoutFlush", "real"))
direct, tree = get("bench_store/BM_SaveSerialiseOnly"), get("bench_store/BM_SaveSerialiseViaDocument")
line("  of which the text of the save", direct, limit=tree, limit_label="building it through a JSON document")
line("  of which the file: temp file, backup link, rename (CPU)", get("bench_store/BM_SaveFileWriteOnly"))
line("  the file, wall-clock time", get("bench_store/BM_SaveFileWriteOnly", "real"))
line("store save written to disk with the flush (Save and the writer's write), wall-clock time",
     get("bench_store/BM_SaveWrittenWithFlush", "real"))
line("store Save on the main thread, saves coming faster than the disk takes them, without the flush",
     get("bench_store/BM_SaveWithoutFlush", "real"))
line("store Save on the main thread, saves coming faster than the disk takes them, with the flush",
     get("bench_store/BM_SaveWithFlush", "real"))
line("store Load with the merge of a full cloud copy, main thread", get("bench_store/BM_LoadAndMergeFullCloudCopy"),
     limit=100.0, limit_label="the target", target=1.0)
line("store Load with the merge of a full cloud copy, all threads",
     get("bench_store/BM_LoadAndMergeFullCloudCopy/process_time"), limit=100.0, limit_label="the target", target=1.0)
line("  of which reading the file (cloud thread)", get("bench_store/BM_ReadCloudCopyFile"))
line("  of which reading the cloud copy's JSON (cloud thread)", get("bench_store/BM_ParseCloudCopy"),
     limit=get("bench_store/BM_ParseCloudCopyViaLibrary"), limit_label="the JSON library alone")
line("  of which the merge (main thread)", get("bench_store/BM_MergeOnly"))
# A late game's store (every key written, every list 120 entries long) against the figures the
# README showed before the store's writer was measured per battle (same machine, other load).
for label, key, what, before in (
        ("save written without the flush", "bench_store/BM_SaveWrittenWithoutFlush", "real", 89.454),
        ("save written with the flush, wall-clock", "bench_store/BM_SaveWrittenWithFlush", "real", 452.630),
        ("Load with the merge, main thread", "bench_store/BM_LoadAndMergeFullCloudCopy", "cpu", 15.960),
        ("Load with the merge, all threads", "bench_store/BM_LoadAndMergeFullCloudCopy/process_time", "cpu", 68.732)):
    line(f"  late game's store, {label}, against the earlier figure", get(key, what), limit=before,
         limit_label="the earlier")
# Start-up.
line("start-up to the first frame of the loading screen", get("bench_startup/BM_StartupToLoadingScreen/process_time"))
line("  of which opening the store (a late game's save)", get("bench_startup/BM_StartupOpenStore"))
line("  of which reading the catalogues", get("bench_startup/BM_StartupReadCatalogues"))
line("  of which the loading screen's scene and first frame",
     get("bench_startup/BM_StartupLoadingSceneFirstFrame/process_time"))
FRAME_MS = 1000.0 / 60.0
up = find("bench_startup/BM_StartupToMapFirstMove")
if up:
    line("start-up to the first frame of the map that the stick moves the hero in, wall-clock, "
         "without the loading screen's 1 s wait", up["real"] / 1000.0, unit="ms", limit=300.0,
         limit_label="the target", target=1.0)
    c = up["b"]
    for label, key in (("opening the store (a late game's save)", "open_store_ms"),
                       ("reading the catalogues", "catalogues_ms"),
                       ("the loading screen's scene and first frame", "loading_screen_ms"),
                       ("loading and opening the map", "map_load_ms"),
                       ("the map's frames until the hero moves", "first_move_ms")):
        if key in c:
            print(f"  of which {label}: {c[key]:.3f} ms")
    if "map_frames_to_move" in c:
        print(f"  (the hero moved in the map's frame {c['map_frames_to_move']:.0f})")
# Frames against a 60 Hz frame.
logic = find("bench_map/BM_MapFrameLogic")
if logic:
    line("map frame: all map logic, no drawing, shipped world", logic["real"] / 1000.0, unit="ms",
         limit=FRAME_MS, limit_label="a 60 Hz frame", target=0.03)
    c = logic["b"]
    if "bands" in c:
        print(f"  ({c['bands']:.0f} bands and {c.get('chests', 0):.0f} chests on the map)")
for label, key, what in (
        ("drawn frame, software renderer 540x960: the map while walking", "bench_map/BM_MapFrameDraw", None),
        ("drawn frame, software renderer 540x960: a battle while pawns move", "bench_frames/BM_BattleFrameDrawn", None),
        ("drawn frame, software renderer 540x960: the inventory with a full grid",
         "bench_frames/BM_InventoryFullGridDrawn", "cards")):
    r = find(key)
    if not r:
        continue
    line(label, r["real"] / 1000.0, unit="ms", limit=FRAME_MS, limit_label="a 60 Hz frame", target=0.25)
    if what and what in r["b"]:
        print(f"  ({r['b'][what]:.0f} cards in the grid)")
    if "chunks_peak" in r["b"]:
        print(f"  (at most {r['b']['chunks_peak']:.0f} ground chunk pictures alive, {r['b']['chunk_mb_peak']:.1f} MB)")
new_ground = find("bench_map/BM_MapFrameDrawNewGround")
if new_ground:
    line("drawn frame, software renderer 540x960: the map while walking into undrawn ground", new_ground["real"] / 1000.0,
         unit="ms", limit=FRAME_MS, limit_label="a 60 Hz frame", target=0.25)
    if "worst_ms" in new_ground["b"]:
        print(f"  (its worst frame {new_ground['b']['worst_ms']:.2f} ms)")
    if "chunks_peak" in new_ground["b"]:
        print(f"  (at most {new_ground['b']['chunks_peak']:.0f} ground chunk pictures alive, "
              f"{new_ground['b']['chunk_mb_peak']:.1f} MB)")
# The saves one battle makes.
battle = find("bench_store/BM_SavesOfOneBattle")
if battle:
    c = battle["b"]
    print(f"saves of one auto-battle at speed 3, flushes on: {c['saves_asked/battle']:.0f} saves asked for, "
          f"{c['saves_written/battle']:.0f} written by the writer thread ({c['saves_merged/battle']:.0f} merged "
          f"into a newer one while one was being written), {c['fsyncs/battle']:.0f} disk flushes, "
          f"{c['file_calls/battle']:.0f} file calls ({c['player_s/battle']:.1f} s of a player's time, "
          f"played faster than real time)")
    print(f"  the writer thread's time in the file calls of one save written, wall-clock: {c['file_us/save']:.1f} us")
    line("  main thread's time in the file calls of one save written, wall-clock", c["main_file_us/save"],
         limit=30.0, limit_label="the target", target=1.0)
    print(f"  ({c['main_file_calls/battle']:.0f} file calls a battle on the main thread)")
kept = find("bench_store/BM_SavesOfOneBattleDiskKeepingUp")
if kept:
    c = kept["b"]
    print(f"  the same with the disk keeping up after every frame (as in play): {c['saves_asked/battle']:.0f} "
          f"saves asked for, {c['saves_written/battle']:.0f} written ({c['saves_merged/battle']:.0f} merged "
          f"within a frame), {c['fsyncs/battle']:.0f} disk flushes")
line("main thread's cost of one Save of a late game's store (flush on, the writer idle as in play), wall-clock",
     get("bench_store/BM_SaveWithFlushAsInPlay", "real"), limit=30.0, limit_label="the target", target=1.0)
line("  the same, the main thread's CPU time", counter("bench_store/BM_SaveWithFlushAsInPlay", "save_cpu_us"),
     limit=30.0, limit_label="the target", target=1.0)
PY
