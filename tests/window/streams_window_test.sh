#!/usr/bin/env bash
# What a program writes to standard error without a terminal shows on the text screen in the
# window: run's refusal of a game folder whose lock file is not its own goes under the report's
# title in DOS's light grey and stays until a key, and both streams hold what a run without a
# display writes, byte for byte.
set -euo pipefail
game_dir=$1
. "$(dirname "$0")/xvfb.sh"
start_display 24

game_folder all
folder=$work/game
printf '0\r\n' >"$folder/ruckon.cfg"
mkdir "$folder/.run.lock"

# The window's picture sampled back to the 720x400 text screen; `picture_dot X Y` reads it.
take_picture() {
    import -window "$1" "$work/window.png" || fail "no screenshot of the window"
    convert "$work/window.png" -filter point -resize '720x400!' -depth 8 rgb:"$work/window.rgb"
}
picture_dot() { od -An -tx1 -j $(( ($2 * 720 + $1) * 3 )) -N 3 "$work/window.rgb" | tr -d ' \n'; }
# The text rows (0-24) holding light grey dots, one a line.
grey_rows() {
    od -An -v -tx1 -w2160 "$work/window.rgb" | tr -d ' ' |
        awk '{ for (i = 1; i <= length($0); i += 6) if (substr($0, i, 6) == "aaaaaa") { print int((NR - 1) / 16); next } }' |
        uniq
}

(cd "$folder" && exec ./run) >"$work/run.out" 2>"$work/run.err" </dev/null &
program_pid=$!
window=$(timeout 20 xdotool search --sync --classname '^run$' | head -n 1) ||
    fail "run opened no window: $(cat "$work/run.err")"
refusal_shown() {
    take_picture "$window"
    [ "$(picture_dot 715 8)" = 0000aa ] && [ -n "$(grey_rows)" ]
}
wait_for 20 "the refusal in the window" refusal_shown
grep -q "not the game's own lock file; the launch is refused" "$work/run.err" ||
    fail "run did not refuse the folder: $(cat "$work/run.err")"
# The line is on the rows after the title's and its blank one, over as many rows as it is long.
line=$(head -n 1 "$work/run.err")
rows=$(( (${#line} + 79) / 80 ))
expected=$(seq 2 $((rows + 1)))
[ "$(grey_rows)" = "$expected" ] ||
    fail "the refusal is on rows $(grey_rows | tr '\n' ' ')of the window, not $(echo $expected)"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the refusal did not stay in the window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key space
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 2 ] || fail "run ended with $code, not 2"

(cd "$folder" && env -u DISPLAY ./run) >"$work/plain.out" 2>"$work/plain.err" </dev/null && code=0 || code=$?
[ "$code" -eq 2 ] || fail "run without a display ended with $code, not 2"
cmp "$work/run.err" "$work/plain.err" ||
    fail "standard error differs from a run without a display: $(diff "$work/run.err" "$work/plain.err")"
cmp "$work/run.out" "$work/plain.out" ||
    fail "standard output differs from a run without a display: $(diff "$work/run.out" "$work/plain.out")"
echo "ok: run's refusal on the window's text screen until a key, the streams as without a display"
