#!/bin/sh
# Bad start-up input to the sortie command: each case must print exactly one line on standard
# error that names the problem (a bad flag adds the usual pointer to --help), and exit with code
# 2, before the game touches any data.
# usage: cli-exit-codes.sh SORTIE
set -u
sortie=$1
tmp=$(mktemp -d)
holder=
trap 'if [ -n "$holder" ]; then kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; fi; rm -rf "$tmp"' EXIT
failures=0

# expect_exit2 WANTED_SUBSTRING ARGS...
expect_exit2() {
    wanted=$1
    shift
    "$sortie" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
    code=$?
    lines=$(grep -vc "^Run 'sortie --help' for usage.$" "$tmp/err")
    if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$wanted" "$tmp/err"; then
        echo "FAIL: sortie $*: exit $code, $lines line(s) on stderr, wanted one with '$wanted':"
        sed 's/^/    /' "$tmp/err"
        failures=$((failures + 1))
    fi
}

touch "$tmp/file"
mkdir -p "$tmp/dir"
expect_exit2 "is a file, not a directory" play --headless --frames 1 --data-dir "$tmp/file"
expect_exit2 "cannot create the data directory" play --headless --frames 1 --data-dir "$tmp/file/sub"
expect_exit2 "--data-dir needs a directory, got an empty value" play --headless --frames 1 --data-dir ""
expect_exit2 "is a directory, not a file" play --headless --frames 1 --data-dir "$tmp/d0" --audio-out "$tmp/dir"
expect_exit2 "no such file" scenario "$tmp/missing.scn"
expect_exit2 "a directory, not a scenario file" scenario "$tmp/dir"
[ -e "$tmp/d0/settings.db" ] && { echo "FAIL: a refused start made a settings store"; failures=$((failures + 1)); }

# A second game on a data directory that a running game holds.
"$sortie" play --headless --frames 100000000 --data-dir "$tmp/held" >/dev/null 2>&1 &
holder=$!
i=0
while [ ! -s "$tmp/held/sortie.lock" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
expect_exit2 "is in use by another Sortie (process $holder)" play --headless --frames 1 --data-dir "$tmp/held"
expect_exit2 "is in use by another Sortie" scenario --data-dir "$tmp/held" "$tmp/file"
kill "$holder"
wait "$holder" 2>/dev/null
holder=

# Once it has gone the directory is free again, whatever way it ended.
if ! "$sortie" play --headless --frames 1 --data-dir "$tmp/held" >/dev/null 2>&1; then
    echo "FAIL: the data directory stayed locked after its game was killed"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all start-up errors exit 2 with one line"
exit "$failures"
