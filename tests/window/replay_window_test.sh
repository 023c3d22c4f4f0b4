#!/usr/bin/env bash
# Matches played in the window (a real X server, Xvfb, driven with xdotool) and recorded, then
# replayed on the headless host: the two traces are the same byte for byte, for a match on the
# keys and one on the mouse; and a game killed in a match keeps its recording up to there.
# The second argument picks one of them (keys, mouse or killed), so that each can run in an X
# server of its own beside the others.
set -euo pipefail
game_dir=$1
part=$2
. "$(dirname "$0")/xvfb.sh"
start_display 24
game_folder

# Waits until the recording has reached frame $2.
wait_for_frame() {
    local rec=$1 until=$2 frame
    for _ in $(seq 400); do
        frame=$(tail -n 1 "$rec" | cut -d' ' -f1)
        [ "$frame" -ge "$until" ] 2>/dev/null && return 0
        sleep 0.05
    done
    fail "$rec: frame $until did not come within 20 s"
}

# Plays `name`: the window opens, `play` drives it, and the game is left through the hall of
# fame and the menu; then the recording is replayed headless.
session() {
    local name=$1 play=$2
    rec=$work/$name.rec
    rm -f "$work/game/hiscores.dat"
    (cd "$work/game" && RUCKON_RECORD="$work/$name.rec" RUCKON_TRACE="$work/$name.window" \
        exec "$game_dir/ruckon" Rk97) >"$work/$name.log" 2>&1 &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
        fail "$name: the game opened no window"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    wait_for_menu "$work/$name.rec"
    "$play"
    leave_game "$work/$name.log"
    grep -q '^pass n=200 ' "$work/$name.window" || fail "$name: the match did not run"
    rm -f "$work/game/hiscores.dat"
    replay_agrees "$work/game" "$work/$name.rec" "$work/$name.window"
    echo "$name: $(grep -c '^pass' "$work/$name.window") passes, the same trace in the replay"
}

keys_match() {
    local start
    press Down Down Return Up Up Return   # P1 KEYBOARD, START
    start=$(wait_for_match "$rec")
    for k in Up Down Up Up Down; do
        xdotool keydown "$k"; sleep 0.4; xdotool keyup "$k"; sleep 0.1
    done
    press p
    sleep 0.5
    press p Up Down Down Up
    sleep 1
    # Some 200 passes played however slow the machine: 400 frames, of which the pause took some.
    wait_for_frame "$rec" $((start + 400))
}

mouse_match() {
    press Return                          # START, P1 on the mouse
    wait_for_match "$rec" >/dev/null
    for _ in $(seq 6); do
        for _ in $(seq 10); do xdotool mousemove_relative -- 0 6; sleep 0.02; done
        for _ in $(seq 10); do xdotool mousemove_relative -- 0 -6; sleep 0.02; done
    done
    sleep 0.5
}

# The keys and the pointer moved paddle 1: its target is not the same in every pass.
moved_paddle() {
    local name=$1 targets
    targets=$(grep '^pass' "$work/$name.window" | sed 's/.* m1y=\([0-9-]*\) .*/\1/' | sort -u | wc -l)
    [ "$targets" -gt 3 ] || fail "$name: the input did not reach paddle 1"
}

case $part in
    keys) session keys keys_match; moved_paddle keys; exit 0 ;;
    mouse) session mouse mouse_match; moved_paddle mouse; exit 0 ;;
    killed) ;;
    *) fail "no part $part: keys, mouse or killed" ;;
esac
# A game killed in the middle of a match keeps what it read up to its last frame, and that
# replays up to where it stopped.
(cd "$work/game" && RUCKON_RECORD="$work/killed.rec" exec "$game_dir/ruckon" Rk97) \
    >"$work/killed.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) || fail "killed: no window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for_menu "$work/killed.rec"
press Return
# Some 100 passes into the match, with room to spare.
started=$(wait_for_match "$work/killed.rec")
wait_for_frame "$work/killed.rec" $((started + 160))
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
frames=$(tail -n 1 "$work/killed.rec" | cut -d' ' -f1)
[ "$frames" -gt 200 ] || fail "killed: the recording stops at frame $frames"
grep -q '^end ' "$work/killed.rec" && fail "killed: the recording has an end line"
# It is damaged (no end line): the replay goes as far as it goes, says so, and ends with code 2.
code=0
(cd "$work/game" && RUCKON_REPLAY="$work/killed.rec" RUCKON_TRACE="$work/killed.replay" \
    "$game_dir/ruckon" Rk97) >"$work/killed.replay.log" 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "killed: the replay ended with $code: $(cat "$work/killed.replay.log")"
grep -q 'damaged (it .*has no end line): replayed as far as line ' "$work/killed.replay.log" ||
    fail "killed: the replay did not say it was damaged: $(cat "$work/killed.replay.log")"
grep -q '^pass n=100 ' "$work/killed.replay" || fail "killed: the replay did not reach the match"
echo "killed: $frames frames kept, replayed up to there"

