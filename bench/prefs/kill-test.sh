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
# SQLite's integrity check and hold every value the game had reported as saved: the game prints
# a mission's completion ("mission M completed: ...; Coins N") only after its progress and its
# reward were written. So Completed_Level_Of_Episode1 must be at least M + 1 for the highest M
# printed so far (progress never goes back), and Coins at least the last N printed, unless the
# game may have gone back to the menu since (where the autopilot buys guns). The next start must
# never take a killed store for a damaged one.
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

# check DIR COINS LEVEL: integrity, and the floors of Coins and of the completed count of a
# killed store. Prints "ok", "lost ..." or "corrupt ...".
check() {
    local dir=$1 minCoins=$2 minLevel=$3 copy="$tmp/check-$BASHPID"
    rm -rf "$copy" && mkdir -p "$copy"
    [ -e "$dir/settings.db" ] || { echo ok; return; }
    cp "$dir/settings.db" "$copy/"
    [ -e "$dir/settings.db-wal" ] && cp "$dir/settings.db-wal" "$copy/"
    local verdict coins level
    verdict=$(sqlite3 "$copy/settings.db" "PRAGMA integrity_check;" 2>&1)
    if [ "$verdict" != ok ]; then
        [ -s "$copy/settings.db" ] || { echo ok; return; }  # killed before the first byte
        echo "corrupt: $verdict"
        return
    fi
    coins=$(sqlite3 "$copy/settings.db" "SELECT value FROM prefs WHERE key = 'Coins';" 2>/dev/null)
    level=$(sqlite3 "$copy/settings.db" \
        "SELECT value FROM prefs WHERE key = 'Completed_Level_Of_Episode1';" 2>/dev/null)
    coins=${coins:-0}
    level=${level:-0}
    if [ "$coins" -lt "$minCoins" ]; then echo "lost: Coins $coins, the game had printed $minCoins"; return; fi
    if [ "$level" -lt "$minLevel" ]; then echo "lost: completed $level, the game had completed $minLevel"; return; fi
    echo ok
}

worker() {
    local id=$1 n=$2 play="$tmp/play-$1" levelFloor=0 i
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
        # What the game reported saved (whole lines only): the highest mission completed, and
        # the last balance unless the menu came up after it.
        local coinsFloor=0 verdict
        if [ "$dir" = "$play" ]; then
            local last
            last=$(grep -a " completed: .*; Coins [0-9]*$\|^autopilot: menu: \|^autopilot: store: " \
                "$out" | tail -1)
            # After the episode's last mission the autopilot goes home, where it may buy a gun
            # before it says so; after any other, Next plays on in the same scene.
            case "$last" in
                "autopilot: mission 14 completed: "*) ;;
                *"; Coins "*) coinsFloor=${last##*; Coins } ;;
            esac
            local m
            for m in $(grep -ao "^autopilot: mission [0-9]* completed: " "$out" | grep -o "[0-9]*"); do
                ((m + 1 > levelFloor)) && levelFloor=$((m + 1))
            done
            verdict=$(check "$dir" "$coinsFloor" "$levelFloor")
        else
            verdict=$(check "$dir" 0 0)
        fi
        echo "$verdict" >>"$tmp/verdicts-$id"
        [ "$verdict" = ok ] || echo "round $id.$i ($ms ms): $verdict" >&2
        [ "$dir" = "$play" ] || rm -rf "$dir"
    done
    # The store the kills left opens as it is: nothing was taken for damage and moved aside.
    "$sortie" play --headless --frames 1 --data-dir "$play" >/dev/null 2>&1
    if ls "$play" | grep -q "damaged"; then echo "corrupt: a killed store was moved aside" >>"$tmp/verdicts-$id"; fi
    echo "worker $id: reached mission $levelFloor" >&2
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
