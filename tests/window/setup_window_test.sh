#!/usr/bin/env bash
# SETUP and run without a terminal, on a display: at a first start (no ruckon.cfg) SETUP's pages
# show in a window, keys typed into it choose and take the settings, and ruckon.cfg is written as
# the same keys write it in a terminal, its saved line stays on the cleared page until a key; run's
# report with its "Run SETUP first!" stays in its window until a key; standard output has the same
# lines as without a display.
set -euo pipefail
game_dir=$1
. "$(dirname "$0")/xvfb.sh"
start_display 24

game_folder all
folder=$work/game
rm -f "$folder/ruckon.cfg" "$folder/RUCKON.CFG"

# The dots of the window's picture sampled back to the 720x400 text screen, as text: one line of
# hex colours a dot.
window_text_picture() {
    import -window "$1" "$work/window.png" || fail "no screenshot of the window"
    convert "$work/window.png" -crop 960x720+0+0 +repage -filter point -resize '720x400!' \
        -depth 8 rgb:"$work/window.rgb"
}
# The colour of dot (x, y) of the sampled picture, as rrggbb.
dot() {
    od -An -tx1 -j $(( ($2 * 720 + $1) * 3 )) -N 3 "$work/window.rgb" | tr -d ' \n'
}

(cd "$folder" && exec ./setup) >"$work/setup.out" 2>"$work/setup.err" </dev/null &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^setup$' | head -n 1) ||
    fail "SETUP opened no window: $(cat "$work/setup.err")"
# Every program's window has the game's title; its instance name tells the programs apart.
[ "$(xdotool getwindowname "$window")" = "Ruckon '97" ] ||
    fail "SETUP's window is titled '$(xdotool getwindowname "$window")'"
# The title bar: bright white on blue across the top row.
for _ in $(seq 50); do
    window_text_picture "$window"
    [ "$(dot 715 8)" = 0000aa ] && break
    sleep 0.1
done
[ "$(dot 715 8)" = 0000aa ] || fail "SETUP's title bar is not blue: $(dot 715 8)"
[ "$(dot 0 390)" = 000000 ] || fail "below the page is not black: $(dot 0 390)"
# From the usual settings, Up once on the first page (the card before the usual one), then Enter on
# every page.
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.3
xdotool key Up
sleep 0.2
for _ in $(seq 5); do xdotool key Return; sleep 0.2; done
# The saved line, written to standard output, stands alone on the cleared page in light grey
# until a key.
saved_shown() {
    window_text_picture "$window"
    [ "$(dot 715 8)" = 000000 ] || return 1
    for x in $(seq 0 2 60); do [ "$(dot "$x" 8)" = aaaaaa ] && return 0; done
    return 1
}
wait_for 20 "SETUP's saved line in the window" saved_shown
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "SETUP's saved line did not stay in the window"
xdotool key space
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "SETUP ended with $code: $(cat "$work/setup.err")"
[ -s "$folder/ruckon.cfg" ] || fail "SETUP wrote no ruckon.cfg"
grep -q "^Sound settings saved in ruckon.cfg" "$work/setup.out" || fail "SETUP said: $(cat "$work/setup.out")"
grep -q "SoundBlaster Pro" "$work/setup.out" || fail "SETUP did not take the keys: $(cat "$work/setup.out")"
# The same settings given as a parameter without a display say the same, byte for byte.
(cd "$folder" && env -u DISPLAY ./setup "$(head -c 5 ruckon.cfg)") >"$work/setup-plain.out" </dev/null
cmp "$work/setup.out" "$work/setup-plain.out" ||
    fail "SETUP's standard output differs from one without a display: $(diff "$work/setup.out" "$work/setup-plain.out")"

# run at a start without settings: its report and the refusal stay in the window.
rm "$folder/ruckon.cfg"
(cd "$folder" && exec ./run) >"$work/run.out" 2>"$work/run.err" </dev/null &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^run$' | head -n 1) || fail "run opened no window"
[ "$(xdotool getwindowname "$window")" = "Ruckon '97" ] ||
    fail "run's window is titled '$(xdotool getwindowname "$window")'"
for _ in $(seq 50); do
    window_text_picture "$window"
    [ "$(dot 715 8)" = 0000aa ] && break
    sleep 0.1
done
[ "$(dot 715 8)" = 0000aa ] || fail "run's title bar is not blue: $(dot 715 8)"
xdotool windowfocus --sync "$window" 2>/dev/null || true
red=0
for x in $(seq 0 4 140); do [ "$(dot "$x" 40)" = ff5555 ] && red=$((red + 1)); done
[ "$red" -gt 0 ] || fail "no light red \"Run SETUP first!\" on the third row"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "run's window did not stay"
xdotool key space
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "run ended with $code"
(cd "$folder" && env -u DISPLAY ./run) >"$work/run-plain.out" 2>/dev/null </dev/null || true
cmp -s "$work/run.out" "$work/run-plain.out" ||
    fail "run's standard output differs from a run without a display: $(diff "$work/run.out" "$work/run-plain.out")"

echo "setup window: SETUP's pages in a window at a first start, chosen with keys typed into it; run's report stays in its window until a key"
