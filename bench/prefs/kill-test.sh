#!/bin/bash
# Kill test: SIGKILL the game at random moments, then check that its settings store is intact
# and that every value the game reported as saved is there.
#   bench/prefs/kill-test.sh [ROUNDS] [SORTIE]
# ROUNDS (default 1000) is split evenly between kills during play (the autopilot playing
# missions; each round continues from the store the last one left) and kills during the store's
# creation (a fresh data directory, killed within the first 80 ms). Four workers run side by
# side, each with its own data directories. SORTIE defaults to the release build.
#
# After each kill, a copy of settings.db and its log (what the next start sees) must pass
# SQLite's integrity check, and its Coins must be at least the last balance the game printed
# after a mission's reward was written ("...; Coins N"): the store only prints a value after its
# write returned. The next start must never take a killed store for a damaged one.
# Prints: rounds, lost, corrupt; exits 1 unless both are 0.
set -u
rounds=${1:-1000}
here=$(cd "$(dirname "$0")/../.." && pwd)
sortie=${2:-$here/build/release/bin/sortie}
workers=4
[ -x "$sortie" ] || { echo "kill-test: no $sortie (build it first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "kill-test: needs the sqlite3 command" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check DIR MIN: integrity and the Coins floor of a killed store. Prints "ok", "lost ..." or
# "corrupt ...".
check() {
    local dir=$1 min=$2 copy="$tmp/check-$BASHPID"
    rm -rf "$copy" && mkdir -p "$copy"
    [ -e "$dir/settings.db" ] || { echo ok; return; }
    cp "$dir/settings.db" "$copy/"
    [ -e "$dir/settings.db-wal" ] && cp "$dir/settings.db-wal" "$copy/"
    local verdict coins
    verdict=$(sqlite3 "$copy/settings.db" "PRAGMA integrity_check;" 2>&1)
    if [ "$verdict" != ok ]; then
        [ -s "$copy/settings.db" ] || { echo ok; return; }  # killed before the first byte
        echo "corrupt: $verdict"
        return
    fi
    coins=$(sqlite3 "$copy/settings.db" "SELECT value FROM prefs WHERE key = 'Coins';" 2>/dev/null)
    coins=${coins:-0}
    if [ "$coins" -lt "$min" ]; then echo "lost: Coins $coins, the game had printed $min"; return; fi
    echo ok
}

worker() {
    local id=$1 n=$2 play="$tmp/play-$1" floor=0 i
    RANDOM=$((id * 7919 + 17))
    for ((i = 0; i < n; ++i)); do
        local dir out pid ms
        if ((i % 2 == 0)); then
            dir=$play
            ms=$((50 + RANDOM % 2500))
        else
            dir="$tmp/fresh-$id-$i"
            ms=$((RANDOM % 80))
        fi
        out="$tmp/out-$id"
        stdbuf -oL "$sortie" play --headless --autopilot --missions 100000 --seed $((RANDOM + 1)) \
            --data-dir "$dir" >"$out" 2>/dev/null &
        pid=$!
        sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        # The last balance printed after a reward was saved (whole lines only).
        local printed
        printed=$(grep -a "completed: .*; Coins [0-9]*$" "$out" | tail -1 | sed 's/.*; Coins //')
        if [ "$dir" = "$play" ] && [ -n "$printed" ] && [ "$printed" -gt "$floor" ]; then
            floor=$printed
        fi
        local verdict
        verdict=$(check "$dir" "$([ "$dir" = "$play" ] && echo "$floor" || echo 0)")
        echo "$verdict" >>"$tmp/verdicts-$id"
        [ "$verdict" = ok ] || echo "round $id.$i ($ms ms): $verdict" >&2
        [ "$dir" = "$play" ] || rm -rf "$dir"
    done
    # The store the kills left opens as it is: nothing was taken for damage and moved aside.
    "$sortie" play --headless --frames 1 --data-dir "$play" >/dev/null 2>&1
    if ls "$play" | grep -q "damaged"; then echo "corrupt: a killed store was moved aside" >>"$tmp/verdicts-$id"; fi
    echo "worker $id: reached Coins $floor" >&2
}

start=$(date +%s)
per=$(((rounds + workers - 1) / workers))
for ((w = 0; w < workers; ++w)); do worker "$w" "$per" & done
wait
total=$(cat "$tmp"/verdicts-* | wc -l)
lost=$(cat "$tmp"/verdicts-* | grep -c "^lost")
corrupt=$(cat "$tmp"/verdicts-* | grep -c "^corrupt")
echo "kill-test: $total kills in $(($(date +%s) - start)) s (half during play, half during the store's creation): $lost lost, $corrupt corrupt"
[ "$lost" -eq 0 ] && [ "$corrupt" -eq 0 ]
