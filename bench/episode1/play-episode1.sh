#!/usr/bin/env bash
# Plays all fifteen Episode 1 missions with the autopilot from a fresh settings store and reports
# how fast the headless game ran against real time, the load of the gameplay scene and the peak
# memory. The game runs on one core (taskset), as the speed goal is stated.
# Usage: bench/episode1/play-episode1.sh [path/to/sortie] [--json FILE]
# --json writes the best figures in the shape of Google Benchmark's JSON, for bench-report.
set -euo pipefail
sortie=${1:-build/release/bin/sortie}
json=""
if [ "${2:-}" = "--json" ]; then json=${3:?--json needs a file}; fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
one_core=()
if command -v taskset >/dev/null; then one_core=(taskset -c "$(( $(nproc) - 1 ))"); fi

# 1. The first load bakes the navigation mesh into the data directory's cache ...
"$sortie" play --headless --scene GamePlayEpisode1 --frames 1 --data-dir "$data" >"$data/out0" 2>"$data/err0"
grep -h "navigation" "$data/err0" | sed 's/^/  first load: /' || true
# 2. ... so a second load shows what a player waits for.
/usr/bin/time -f '%e %M' -o "$data/time1" "${one_core[@]}" "$sortie" play --headless --scene GamePlayEpisode1 --frames 1 \
  --data-dir "$data" >"$data/out1" 2>"$data/err1"
read -r wall1 peak1_kb <"$data/time1"
load_ms=$(sed -n "s/^sortie: 'GamePlayEpisode1' loaded in \([0-9.]*\) ms$/\1/p" "$data/out1")
echo "GamePlayEpisode1, cached mesh: $(sed -n "s/^sortie: 'GamePlayEpisode1' loaded in \(.*\)$/\1/p" "$data/out1")" \
     "to its first frame; whole process ${wall1} s, peak memory $((peak1_kb / 1024)) MB"

# 3. The whole episode, from the splash, as a player's game runs it: RUNS times (default 3), each
# from a fresh settings store with the baked mesh, since a shared machine's speed wanders.
runs=${RUNS:-3}
best=""
best_missions=""
best_between=""
best_frame=""
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
for run in $(seq 1 "$runs"); do
  rundir="$data/run$run"
  mkdir -p "$rundir" && cp -r "$data/navcache" "$rundir/"
  /usr/bin/time -f '%e %M' -o "$rundir/time" "${one_core[@]}" "$sortie" play --headless --autopilot --missions 15 \
    --seed 1 --data-dir "$rundir" >"$rundir/play" 2>"$rundir/err" || { tail -20 "$rundir/play" "$rundir/err"; exit 1; }
  read -r wall peak_kb <"$rundir/time"
  [ "$run" = 1 ] && grep -E "completed:" "$rundir/play" | sed 's/^/  /'
  game=$(sed -n 's/^autopilot: 15 mission(s) completed in \([0-9.]*\) s of game time$/\1/p' "$rundir/play")
  speed=$(awk -v g="$game" -v w="$wall" 'BEGIN { printf "%.0f", g / w }')
  echo "episode 1, run $run: 15 missions won; ${game} s of game time in ${wall} s wall:" \
       "${speed}x real time; peak memory $((peak_kb / 1024)) MB"
  sed -n 's/^autopilot: missions simulated /  missions alone (loads left out): /p' "$rundir/play"
  sed -n 's/^autopilot: mission switches: /  mission switches: /p' "$rundir/play"
  if [ -z "$best" ] || [ "$speed" -gt "$best" ]; then best=$speed; fi
  missions=$(sed -n 's/^autopilot: missions simulated .* (\([0-9]*\)x real time).*$/\1/p' "$rundir/play")
  if [ -z "$best_missions" ] || [ "$missions" -gt "$best_missions" ]; then best_missions=$missions; fi
  between=$(sed -n 's/^autopilot: mission switches: .*, between missions \([0-9]*\)% .*$/\1/p' "$rundir/play")
  frame=$(sed -n 's/^autopilot: mission switches: .* at a switch \([0-9.e+-]*\) ms$/\1/p' "$rundir/play")
  best_between=$(smaller "$between" "$best_between")
  best_frame=$(smaller "$frame" "$best_frame")
done
echo "episode 1: best of $runs runs ${best}x real time, whole process; ${best_missions}x mission play;" \
     "between missions ${best_between}% of the wall time; longest frame at a switch ${best_frame} ms"
if [ -n "$json" ]; then
  cat >"$json" <<JSON
{"context": {"runs": $runs}, "benchmarks": [
 {"name": "episode1", "x_realtime_whole": $best, "x_realtime_missions": $best_missions,
  "between_missions_pct": $best_between, "switch_frame_ms": $best_frame,
  "cached_load_ms": ${load_ms:-0}, "peak_MB": $((peak1_kb / 1024))}]}
JSON
fi
