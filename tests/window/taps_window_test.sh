#!/usr/bin/env bash
# Clicks and key taps with no hold (press and release sent at once, as a touchpad's tap, a remote
# desktop or xdotool sends them) on a menu line in a real X server: each one changes the line's
# option, 20 clicks and 20 Returns, with the pointer put on the line as an absolute pointer puts
# it; the match started afterwards has the option they left, and the recording of the whole run
# replays on the headless host to the same trace.
set -euo pipefail
game_dir=$(cd "$1" && pwd)
. "$(dirname "$0")/xvfb.sh"
start_display 24
game_folder

# The window at its first size, 960x720: the 320x200 screen fills it, 3 by 3.6 pixels a pixel.
at() { echo "$(($1 * 3 + 1)) $(($2 * 36 / 10 + 1))"; }

# The pixels of the label of menu line 5 (rows 84 to 96), as lit or dark, so that the pulsing
# colour of the chosen line does not count: a digest that changes with the label only.
label() {
    import -window "$window" "$work/shot.png" || fail "no screenshot of the window"
    convert "$work/shot.png" -filter point -resize '320x200!' -crop 320x13+0+84 +repage \
        -colorspace gray -threshold 8% -depth 8 gray:- | sha256sum | cut -d' ' -f1
}

# The label once it differs from $1: the game takes a tap at its next frame and draws the line
# at the one after, later under load; empty when it did not change within 5 s.
changed_label() {
    local now
    for _ in $(seq 25); do
        now=$(label)
        [ "$now" != "$1" ] && { echo "$now"; return 0; }
        sleep 0.05
    done
    echo ""
}

(cd "$work/game" && RUCKON_RECORD="$work/taps.rec" RUCKON_TRACE="$work/taps.window" \
    RUCKON_POINTER=absolute exec "$game_dir/ruckon" Rk97) >"$work/taps.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
    fail "the game opened no window: $(cat "$work/taps.log")"
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for_menu "$work/taps.rec"

# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(at 160 90)
sleep 0.2
taken=0
before=$(label)
for i in $(seq 20); do
    xdotool click 1
    now=$(changed_label "$before")
    [ -n "$now" ] && taken=$((taken + 1)) && before=$now
done
[ "$taken" -eq 20 ] || fail "$taken of 20 clicks taken"
echo "clicks: $taken of 20 taken"

taken=0
for i in $(seq 20); do
    xdotool key Return
    now=$(changed_label "$before")
    [ -n "$now" ] && taken=$((taken + 1)) && before=$now
done
[ "$taken" -eq 20 ] || fail "$taken of 20 key taps taken"
echo "key taps: $taken of 20 taken"

# START with a click; the match, the hall of fame and the menu left with Esc.
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(at 160 10)
sleep 0.2
xdotool click 1
wait_for_match "$work/taps.rec" >/dev/null
leave_game "$work/taps.log"

# Forty changes of the skill line from NORMAL (2 -> 3 -> 1 -> 2): forty is one step on, HARD.
grep -q '^match .* skill=3 ' "$work/taps.window" ||
    fail "the match did not start with the skill the taps left: $(head -n 1 "$work/taps.window")"
replay_agrees "$work/game" "$work/taps.rec" "$work/taps.window"
echo "replay: the same trace, $(grep -c '^pass' "$work/taps.window") passes"
