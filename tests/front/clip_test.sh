#!/bin/sh
# tools/clip: the last seconds of a long recording cut into a GIF; a link under the clip's name
# left as it is; numbers and spans it cannot take refused with a line; and a clip killed half way
# leaves nothing behind, neither the clip nor its scratch folder.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
game=$(cd "$1" && pwd)
# Every RUCKON_* setting of the caller's environment out: the runs below set what they need.
for name in $(env | sed -n 's/^\(RUCKON_[A-Z0-9_]*\)=.*/\1/p'); do unset "$name"; done
# and the player's settings file, which the settings take too.
export XDG_CONFIG_HOME=/nonexistent/ruckon-tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "clip: $*" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
mkdir "$work/game" "$work/out" "$work/tmp"
cp "$game"/*.qbm "$work/game/"
export RUCKON_GAME_DIR="$game" XDG_RUNTIME_DIR="$work/runtime"
# Ten minutes: the menu, a match on the mouse, and what follows it.
awk 'BEGIN { print "700 key 80 down"; print "740 key 80 up"; print "1300 key 28 down"; print "1340 key 28 up"
             for (t = 2300; t < 600000; t += 30) printf "%d mouse 100 %d\n", t, 100 + 60 * sin((t - 2300) / 250) }' \
    >"$work/long.script"
(cd "$work/game" && RUCKON_HOST=headless RUCKON_SCRIPT="$work/long.script" RUCKON_TIMEOUT=600 \
    RUCKON_RECORD="$work/long.rec" "$game/ruckon" Rk97 >/dev/null 2>&1) || true
grep -q '^end ' "$work/long.rec" || fail "the recording did not end"
clip() { TMPDIR=$work/tmp sh "$here/tools/clip" "$@"; }

# The last 8 s: a GIF of 8 s.
clip "$work/long.rec" "$work/out/last.gif" 592 600 >/dev/null || fail "the last 8 s failed"
cs=$(identify -format '%T\n' "$work/out/last.gif" | awk '{ t += $1 } END { print t }')
[ "$cs" -ge 798 ] && [ "$cs" -le 800 ] || fail "the last 8 s last $cs hundredths"
echo "clip: the last 8 s of 10 minutes: $cs hundredths"

# A link under the clip's name: refused, the target untouched.
echo keep >"$work/target"
ln -s "$work/target" "$work/out/link.gif"
code=0
clip "$work/long.rec" "$work/out/link.gif" 592 600 2>"$work/err" >/dev/null || code=$?
[ "$code" -eq 2 ] || fail "a link as the clip: exit code $code"
[ "$(cat "$work/target")" = keep ] && [ -L "$work/out/link.gif" ] || fail "the link was written through"
grep -q 'link' "$work/err" || fail "a link as the clip: $(cat "$work/err")"
echo "clip: a link as the clip: refused, left as it was"

# What it cannot take: one line each, code 2, nothing made.
for args in "abc 9" "5 x" "-1 9" "9 4" "5 5" "700 800" "1.2345 9"; do
    code=0
    # shellcheck disable=SC2086
    clip "$work/long.rec" "$work/out/bad.gif" $args 2>"$work/err" >/dev/null || code=$?
    [ "$code" -eq 2 ] || fail "'$args': exit code $code"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$args': $(cat "$work/err")"
    [ ! -e "$work/out/bad.gif" ] || fail "'$args': a clip was made"
done
echo "clip: bad numbers and spans refused"

# Killed half way through the whole run: nothing under the name, no temporary, no scratch.
# (A background job has SIGINT ignored from its start, so Ctrl+C is the terminal's to show.)
for sig in TERM HUP; do
    TMPDIR=$work/tmp sh "$here/tools/clip" "$work/long.rec" "$work/out/whole.gif" >/dev/null 2>&1 &
    pid=$!
    # Once the game has begun the clip (its temporary is in the folder): the whole clip takes
    # well under a second, so no fixed wait can be sure to fall inside it.
    tries=0
    until [ -n "$(ls -A "$work/out" | grep -v -e '^link.gif$' -e '^last.gif$' || true)" ] ||
          [ "$tries" -ge 1000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    kill -s "$sig" "$pid"
    wait "$pid" 2>/dev/null || true
    left=$(ls -A "$work/out" "$work/tmp" | grep -v -e '^link.gif$' -e '^last.gif$' -e '^$' -e ':$' || true)
    [ -z "$left" ] || fail "killed by SIG$sig: left $left"
done
echo "clip: killed half way (TERM, HUP): nothing left"
