#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one line per figure, with the ratio to the
# limit measured in the same run where there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRPG_TESTS=OFF -DRPG_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
out=build-bench/results
mkdir -p "$out"
for b in build-bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  "$b" --benchmark_format=json --benchmark_min_time=0.2 >"$out/$name.json" 2>"$out/$name.log"
done
python3 - "$out" <<'PY'
import json, sys, glob, os
res = {}
for f in glob.glob(os.path.join(sys.argv[1], "*.json")):
    with open(f) as fh:
        data = json.load(fh)
    for b in data.get("benchmarks", []):
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        res[b["name"]] = dict(us=b["cpu_time"] * scale, counters={k: v for k, v in b.items() if k not in (
            "name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index")})
def us(name):
    return res[name]["us"] if name in res else None
def line(label, value, unit="us", limit=None, limit_label=""):
    if value is None:
        return
    text = f"{label}: {value:.3f} {unit}"
    if limit:
        text += f"  (ratio {value / limit:.2f} to {limit_label} {limit:.3f} {unit})"
    print(text)
line("physics step, adapter, 6 moving circles + 4 walls", us("BM_AdapterStep"), limit=us("BM_RawBox2DStep"), limit_label="raw Box2D step")
line("physics step, adapter, resting", us("BM_AdapterStepResting"), limit=us("BM_RawBox2DStepResting"), limit_label="raw Box2D step")
line("battle frame: battle logic + physics, one step", us("BM_BattleFrame"), limit=us("BM_RawBox2DBattleStep") or us("BM_RawBox2DStep"), limit_label="raw Box2D step")
if "BM_WholeAutoBattle" in res:
    c = res["BM_WholeAutoBattle"]["counters"]
    for k in ("game_seconds_per_cpu_second", "times_real_time"):
        if k in c:
            print(f"whole auto-battle at speed 3: {k.replace('_', ' ')} = {c[k]:.0f}")
line("store Save without the disk flush", us("BM_SaveWithoutFlush"), limit=100.0, limit_label="target")
line("store Save with the disk flush", us("BM_SaveWithFlush"))
line("store Load with the merge of a full cloud copy", us("BM_LoadAndMergeFullCloudCopy"), limit=100.0, limit_label="target")
line("start-up to the first frame of the loading screen", us("BM_StartupToLoadingScreen"))
for name, r in sorted(res.items()):
    pass
PY
