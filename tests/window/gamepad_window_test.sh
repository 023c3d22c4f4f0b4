#!/usr/bin/env bash
# A pad plugged into the running game (SDL's virtual joystick, in a real X server): it drives
# the menu to a match on the keys, steers paddle 1, pauses and resumes, ends the match and
# leaves the game; recorded, the run replays headless with the same trace.
set -euo pipefail
game_dir=$1
pad_probe=$2
. "$(dirname "$0")/xvfb.sh"
start_display 24
game_folder

(cd "$work/game" && RUCKON_RECORD="$work/pad.rec" RUCKON_TRACE="$work/pad.trace" \
    timeout 60 "$pad_probe" Rk97) >"$work/pad.log" 2>&1 && code=0 || code=$?
[ "$code" -eq 0 ] || fail "the game ended with $code: $(cat "$work/pad.log")"
grep -q "Press ESC" "$work/pad.log" || fail "the pad's Back did not leave the game by the menu"
grep -q '^match cpu=1 tan=1 ' "$work/pad.trace" || fail "the pad did not choose P1 KEYBOARD and START"
targets=$(grep '^pass' "$work/pad.trace" | sed 's/.* m1y=\([0-9-]*\) .*/\1/' | sort -u | wc -l)
[ "$targets" -gt 3 ] || fail "the pad did not steer paddle 1"
grep -q 'terminat=1$' "$work/pad.trace" || fail "the pad's B did not end the match"
# The pause reads the port over and over until P comes again, where a match reads it once a
# pass and a pass takes a frame at least: reads of P's break code (25 + 128) several to a frame.
# (How many a frame depends on how fast the machine is just then.)
most=$(awk '$3 == "port" && $4 == 96 && $5 == 153 { n[$1] += $6 == "" ? 1 : substr($6, 2) }
            END { for (f in n) if (n[f] > m) m = n[f]; print m + 0 }' "$work/pad.rec")
[ "$most" -ge 3 ] || fail "the pad's Start did not pause the match (at most $most reads a frame)"

replay_agrees "$work/game" "$work/pad.rec" "$work/pad.trace"
echo "pad: menu driven, match steered, paused and ended, game left; the replay has the same trace"
