#!/usr/bin/env bash
# The launch's last page without a terminal: the game's closing page stays in the window until a
# key, with a sound card (the launch ends after mixback, nothing waiting for Esc) and without one
# (run's wait for Esc). With a card and no sound device, DMP's line about the music is on the
# page under the credits. CASE: sound or nosound.
set -euo pipefail
game_dir=$1
xdot=$2
case_name=$3
. "$(dirname "$0")/xvfb.sh"
start_display 24

game_folder all
folder=$work/game
if [ "$case_name" = sound ]; then printf '52513\r\n'; else printf '0\r\n'; fi >"$folder/ruckon.cfg"

dot() { "$xdot" "$window" "$1" "$2" 2>/dev/null; }
# The window's picture sampled back to the 720x400 text screen; `picture_dot X Y` reads it.
take_picture() {
    import -window "$window" "$work/window.png" || fail "no screenshot of the window"
    convert "$work/window.png" -filter point -resize '720x400!' -depth 8 rgb:"$work/window.rgb"
}
picture_dot() { od -An -tx1 -j $(( ($2 * 720 + $1) * 3 )) -N 3 "$work/window.rgb" | tr -d ' \n'; }

(cd "$folder" && SDL_AUDIODRIVER=bogus exec ./run) >"$work/run.out" 2>"$work/run.err" </dev/null &
program_pid=$!
window=$(timeout 20 xdotool search --sync --classname '^(run|intro|ruckon)$' | head -n 1) ||
    fail "run opened no window"
in_game() { xdotool search --classname '^ruckon$' 2>/dev/null | grep -qx "$window"; }
wait_for 30 "the game in the window" in_game
xdotool windowfocus --sync "$window" 2>/dev/null || true
# Esc at the menu ends the game; one that comes during the menu's fade is not seen.
for _ in $(seq 40); do
    xdotool key Escape
    sleep 0.3
    [ "$(dot 4 4)" = 0000aa ] && break
done
[ "$(dot 4 4)" = 0000aa ] || fail "no closing page in the window"
if [ "$case_name" = sound ]; then
    # mixback has run once its note is gone: the launch is at its end.
    note_gone() { [ ! -e "$folder/mixback.due" ]; }
    wait_for 20 "the voice volume given back" note_gone
fi
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the launch ended with its page: $(cat "$work/run.err")"
[ "$(dot 4 4)" = 0000aa ] || fail "the closing page left the window"
if [ "$case_name" = sound ]; then
    grep -q "running without music" "$work/run.err" || fail "DMP said nothing: $(cat "$work/run.err")"
    # The line is on the text row under "Press ESC", light grey where the page's text is green.
    take_picture
    grey=0
    for x in $(seq 0 2 40); do [ "$(picture_dot "$x" 328)" = aaaaaa ] && grey=$((grey + 1)); done
    [ "$grey" -gt 0 ] || fail "DMP's line is not on the closing page"
fi
# One key ends it: the launch's end with a card, run's wait for Esc without.
xdotool key Escape
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the page did not go on a key"
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "the launch ended with $code: $(cat "$work/run.err")"
echo "ok: the closing page stayed until a key ($case_name)"
