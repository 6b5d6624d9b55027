#!/usr/bin/env bash
# Start-up of the headless game: from process start to the "Menu" scene active (its load, one
# frame, and the exit), with a fresh settings store each time as on a first run, and again with
# the store the first run left. Reports the median of RUNS runs (default 20) on one core.
# Usage: bench/startup/startup.sh [path/to/sortie] [--json FILE]
set -euo pipefail
sortie=${1:-build/release/bin/sortie}
json=""
if [ "${2:-}" = "--json" ]; then json=${3:?--json needs a file}; fi
runs=${RUNS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one_core=()
if command -v taskset >/dev/null; then one_core=(taskset -c "$(( $(nproc) - 1 ))"); fi

# Wall milliseconds of one run; the run must reach the menu.
run_ms() {
  local dir=$1 t0 t1
  t0=$(date +%s%N)
  "${one_core[@]}" "$sortie" play --headless --scene Menu --frames 1 --data-dir "$dir" >"$work/out" 2>&1
  t1=$(date +%s%N)
  grep -q "scene 'Menu'" "$work/out" || { cat "$work/out" >&2; echo "startup: the menu did not come up" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 ))
}

median_ms() { sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) / 1000 }'; }

run_ms "$work/warm" >/dev/null  # the page cache holds the binary and the assets from here on
fresh=$(for i in $(seq 1 "$runs"); do rm -rf "$work/fresh"; run_ms "$work/fresh"; done | median_ms)
again=$(for i in $(seq 1 "$runs"); do run_ms "$work/warm"; done | median_ms)
libs=$(ldd "$sortie" | wc -l)
echo "start-up to the menu, headless: ${fresh} ms with a fresh store, ${again} ms with an existing one" \
     "(median of $runs runs; $libs shared libraries at start)"
if [ -n "$json" ]; then
  cat >"$json" <<JSON
{"context": {"runs": $runs}, "benchmarks": [
 {"name": "startup", "fresh_store_ms": $fresh, "existing_store_ms": $again, "shared_libraries": $libs}]}
JSON
fi
