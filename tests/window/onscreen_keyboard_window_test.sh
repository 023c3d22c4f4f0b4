#!/usr/bin/env bash
# A pad alone (SDL's virtual joystick, in a real X server; no key or mouse event is sent): it
# starts a match, plays it until the computer has missed and ends it from the pause, which keeps
# the scores (or plays it to its end), types a name into the hall of fame on the on-screen
# keyboard, leaves the table and the game. The hall-of-fame file holds the name; recorded, the
# run replays headless with the same trace and the same file, so the game saw keys only.
set -euo pipefail
game_dir=$1
osk_probe=$2
. "$(dirname "$0")/xvfb.sh"
start_display 24
game_folder
mkdir "$work/again"
# A table of ten scores of nought, which any score of the match beats.
for _ in $(seq 10); do printf 'NOBODY   \r\n0000000\r\n'; done >"$work/game/hiscores.dat"
cp "$work/game"/* "$work/again/"

(cd "$work/game" && RUCKON_RECORD="$work/pad.rec" RUCKON_TRACE="$work/pad.trace" \
    timeout 280 "$osk_probe" Rk97) >"$work/pad.log" 2>&1 && code=0 || code=$?
[ "$code" -eq 0 ] || fail "the game ended with $code: $(cat "$work/pad.log")"
grep -q '^match cpu=1 tan=1 skill=1 ' "$work/pad.trace" || fail "the pad did not choose P1 KEYBOARD on EASY"
[ "$(grep -c '^end ' "$work/pad.trace")" -eq 1 ] || fail "not one match but $(grep -c '^end ' "$work/pad.trace")"
grep -q '^end .*terminat=0$' "$work/pad.trace" || fail "the match was abandoned: its scores were not kept"
targets=$(grep '^pass' "$work/pad.trace" | sed 's/.* m1y=\([0-9-]*\) .*/\1/' | sort -u | wc -l)
[ "$targets" -gt 10 ] || fail "the pad did not steer paddle 1 ($targets targets)"
score=$(sed -n 's/^end sc1=\([0-9]*\) .*/\1/p' "$work/pad.trace")
[ "${score:-0}" -gt 0 ] || fail "player 1 scored nothing, so no name entry came"
# P, Ö (99h in code page 437), A, D; then the nine characters' blanks, and the score.
grep -a -q "$(printf 'P\x99AD     \r\n%07d' "$score")" "$work/game/hiscores.dat" ||
    fail "the hall of fame holds no PÖAD with $score: $(od -c "$work/game/hiscores.dat" | head -5)"
grep -q "Press ESC" "$work/pad.log" || fail "the pad's Back did not leave the game by the menu"

replay_agrees "$work/again" "$work/pad.rec" "$work/pad.trace"
cmp "$work/game/hiscores.dat" "$work/again/hiscores.dat" || fail "the replay's hall of fame differs"
# The probe starts the match at a moment whose first serve paddle 1 wins; it says so when the
# match started at another, and the serves were left to chance.
chance=$(grep -q 'serves are left to chance' "$work/pad.log" && echo ' (the serves left to chance)' || true)
echo "pad alone: a match of $score played$chance, PÖAD typed on the on-screen keyboard; the replay agrees"
