#!/usr/bin/env bash
# The whole launch on one screen, without a terminal: run's report, the intro, the game's menu and
# its closing page all in the one window the launch opens, as on a PC's one screen, and the launch
# one process throughout.
set -euo pipefail
game_dir=$1
. "$(dirname "$0")/xvfb.sh"
start_display 24

game_folder all
folder=$work/game
printf '0\r\n' >"$folder/ruckon.cfg"

# The colour of the window's dot at the picture's dot (1, 1), as rrggbb: read with one request
# that cannot wait for the window (a grab of the whole window can, while its picture changes mode).
xdot=$2
dot() { "$xdot" "$1" 4 4 2>/dev/null; }
# Waits until that dot is (or, with !, is not) the colour given.
wait_for_dot() {
    for _ in $(seq 200); do
        if colour=$(dot "$window"); then
            if [ "$1" = ! ]; then [ "$colour" != "$2" ] && return 0
            else [ "$colour" = "$1" ] && return 0; fi
        fi
        sleep 0.05
    done
    return 1
}

(cd "$folder" && exec ./run) >"$work/run.out" 2>"$work/run.err" </dev/null &
program_pid=$!
# The window is named after the program showing in it, which may be the intro's already.
window=$(timeout 20 xdotool search --sync --classname '^(run|intro|ruckon)$' | head -n 1) ||
    fail "run opened no window"
# The window run opened for its report stays for the intro and the game: the menu (its top-left
# dot is no text screen's blue) comes up in it once the game runs.
# The window's instance name is the program's that shows in it.
for _ in $(seq 600); do
    xdotool search --classname '^ruckon$' 2>/dev/null | grep -qx "$window" && break
    sleep 0.05
done
xdotool search --classname '^ruckon$' | grep -qx "$window" || fail "the game did not come up in the window"
wait_for_dot ! 0000aa || fail "no game in the window"
ids=$(xdotool search --onlyvisible --classname '^(run|intro|ruckon)$' | sort -u | wc -l)
[ "$ids" -eq 1 ] || fail "$ids windows for one launch"
children=$( (pgrep -P "$program_pid" || true) | wc -l)
[ "$children" -eq 0 ] || fail "the launch started $children processes"
# Into the game's menu: keys typed into the window reach it; Esc leaves the game, whose closing
# page (its title bar on blue) shows in the same window, where run then waits for Esc.
xdotool windowfocus --sync "$window" 2>/dev/null || true
for _ in $(seq 40); do
    xdotool key Escape
    sleep 0.3
    [ "$(dot "$window")" = 0000aa ] && break
done
[ "$(dot "$window")" = 0000aa ] || fail "no closing page in the window"
ids=$(xdotool search --onlyvisible --classname '^(run|intro|ruckon)$' | sort -u | wc -l)
[ "$ids" -eq 1 ] || fail "$ids windows for one launch"
xdotool search --classname '^run$' | grep -qx "$window" || fail "the closing page is in another window"
# Esc ends run's wait; the page then stays in the window until a key, as on a PC's screen.
for _ in $(seq 30); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.3
    xdotool key Escape
done
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "the launch ended with $code: $(cat "$work/run.err")"
grep -q "Mouse driver installed" "$work/run.out" || fail "no report on standard output"
grep -q "Press ESC" "$work/run.out" || fail "no closing page on standard output"
echo "ok: report, intro, menu and closing page in one window of one process"
