#!/bin/bash
# Soak: many missions in one process, sampling its memory, to catch what grows per mission.
#   bench/soak/soak.sh [MISSIONS] [SORTIE]
# MISSIONS defaults to 5000, SORTIE to the release build. Prints a sample table (missions done,
# resident memory) and the verdict: growth after the first 100 missions, which must stay under
# 1%, and the slope over the second half in bytes per mission.
# With SORTIE pointing at the sanitizer build (build/test/bin/sortie) the same run checks that
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer stay quiet.
set -u
missions=${1:-5000}
here=$(cd "$(dirname "$0")/../.." && pwd)
sortie=${2:-$here/build/release/bin/sortie}
[ -x "$sortie" ] || { echo "soak: no $sortie (build it first)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$sortie" play --headless --autopilot --missions "$missions" --seed 1 \
    --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
pid=$!
: >"$tmp/samples"
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    # Missions reached so far: each one loads the episode's scene (the log file is written a
    # line at a time, unlike standard output into a file).
    done_=$(grep -c "scene 'GamePlayEpisode1' active" "$tmp/data/sortie.log" 2>/dev/null)
    [ -n "$rss" ] && echo "${done_:-0} $rss" >>"$tmp/samples"
    sleep 0.2
done
wait "$pid"
code=$?

echo "missions  rss_kb"
awk 'NR == 1 || $1 >= next_ { print; next_ = $1 + 250 }' "$tmp/samples" | awk '{printf "%8d  %6d\n", $1, $2}'
awk -v missions="$missions" '
    { m[NR] = $1; r[NR] = $2; n = NR }
    END {
        # Resident memory once 100 missions are done (the caches have filled; half the run for
        # a short one), then at the end.
        first = missions >= 200 ? 100 : int(missions / 2)
        for (i = 1; i <= n && m[i] < first; ++i) {}
        if (i > n) { print "soak: fewer than " first " missions ran"; exit 1 }
        # The end is the first sample at the last count: later ones are the process exiting.
        base = r[i]; baseM = m[i]; lastM = m[n]
        for (k = n; k > 1 && m[k - 1] == lastM; --k) {}
        last = r[k]
        for (j = 1; j <= n && m[j] < lastM / 2; ++j) {}
        slope = lastM > m[j] ? (last - r[j]) * 1024 / (lastM - m[j]) : 0
        printf "rss after %d missions: %d KB; after %d: %d KB; growth %.2f%%; slope over the second half %.0f bytes/mission\n",
               baseM, base, lastM, last, (last - base) * 100 / base, slope
    }' "$tmp/samples"
grep -E "^autopilot: [0-9]+ mission\(s\) completed|out of time|failed" "$tmp/out" | tail -2
if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$tmp/err"; then
    echo "soak: sanitizer reports:"
    grep -E "ERROR: |runtime error:|SUMMARY:" "$tmp/err" | head -20
    exit 1
fi
exit "$code"
