#!/usr/bin/env bash
# How much of one CPU core the game takes in a window, measured under a virtual display (Xvfb):
# on the privacy screen, on the world map and on the pre-battle panel, each with the default
# and the software renderer, and during an auto-battle at 3x with the software renderer.
# Where OpenGL draws on the processor (Xvfb's llvmpipe), the default is the software renderer;
# the world map is also measured through OpenGL asked for by name, to show what that costs.
#
#   scripts/idle_cpu.sh [BUILD_DIR]        (default: build; the game is BUILD_DIR/rpg)
#
# IDLE_SECONDS (default 10) sets how long each figure is measured, after SETTLE_SECONDS
# (default 4) for the screen to come up. A still screen should stay below 5% of a core.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
game="$build/rpg"
measure_s="${IDLE_SECONDS:-10}"
settle_s="${SETTLE_SECONDS:-4}"

[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 2; }
command -v Xvfb >/dev/null || "$root/scripts/install-deps.sh"

work="$(mktemp -d)"
display=""
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure LABEL RENDERER(default|software|opengl) [game options...]
measure() {
  local label="$1" renderer="$2"
  shift 2
  local save="$work/save-$RANDOM"
  mkdir -p "$save"
  local env=(DISPLAY="$display")
  [ "$renderer" != default ] && env+=(SDL_RENDER_DRIVER="$renderer")
  env "${env[@]}" "$game" --save-dir "$save" --seed 1 "$@" >"$save/out.log" 2>&1 &
  game_pid=$!
  sleep "$settle_s"
  if ! kill -0 "$game_pid" 2>/dev/null; then
    echo "$label: the game stopped early; its output:" >&2
    cat "$save/out.log" >&2
    game_pid=""
    return 1
  fi
  local before after
  before="$(cpu_ticks "$game_pid")"
  sleep "$measure_s"
  after="$(cpu_ticks "$game_pid")"
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  local used drawn
  used="$(awk -v a="$before" -v b="$after" -v t="$ticks" -v s="$measure_s" 'BEGIN {printf "%.1f", (b - a) / t / s * 100}')"
  drawn="$(grep -o 'Renderer: [^,]*' "$save/out.log" | tail -1 | sed 's/Renderer: //')"
  printf '%-34s %-9s %6s%% of a core  (SDL renderer: %s)\n' "$label" "$renderer" "$used" "${drawn:-?}"
}

echo "CPU share of one core over ${measure_s} s, Xvfb $display, $(nproc) cores"
for renderer in default software; do
  measure "privacy screen (first start)" "$renderer"
  measure "world map" "$renderer" --scene Map
  measure "pre-battle panel" "$renderer" --scene matchScene
done
measure "world map" opengl --scene Map
measure "auto-battle at 3x" software --autoplay
