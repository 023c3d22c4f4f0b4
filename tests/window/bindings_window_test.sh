#!/usr/bin/env bash
# The player's settings file in a real X server: W and S bound to Up and Down drive the menu to
# a match on the keys and steer paddle 1, while the arrows are left as they are; a bad line of
# the file stops the game before its window opens, naming the file and the line.
set -euo pipefail
game_dir=$(cd "$1" && pwd)
. "$(dirname "$0")/xvfb.sh"
start_display 24
game_folder
mkdir "$XDG_CONFIG_HOME/ruckon97"
settings=$XDG_CONFIG_HOME/ruckon97/settings
printf '# my keys\nRUCKON_KEYS = w=up, s=down\n' >"$settings"

(cd "$work/game" && RUCKON_TRACE="$work/keys.trace" RUCKON_RECORD="$work/keys.rec" \
    exec "$game_dir/ruckon" Rk97) >"$work/keys.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
    fail "the game opened no window: $(cat "$work/keys.log")"
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for_menu "$work/keys.rec"
press s s Return w w Return    # line 3, P1 KEYBOARD, back to START, and START
wait_for_match "$work/keys.rec" >/dev/null
xdotool keydown s; sleep 0.6; xdotool keyup s; sleep 0.1
xdotool keydown w; sleep 0.6; xdotool keyup w; sleep 0.1
leave_game "$work/keys.log"
grep -q '^match cpu=1 tan=1 ' "$work/keys.trace" ||
    fail "W and S did not choose P1 KEYBOARD and START: $(head -n 1 "$work/keys.trace")"
targets=$(grep '^pass' "$work/keys.trace" | sed 's/.* m1y=\([0-9-]*\) .*/\1/' | sort -u | wc -l)
[ "$targets" -gt 3 ] || fail "S and W did not steer paddle 1"
echo "bindings: W and S drove the menu and steered paddle 1 ($targets targets)"

printf 'RUCKON_KEYS = w=up\nRUCKON_PAD = x = enter, z = esc\n' >"$settings"
(cd "$work/game" && exec "$game_dir/ruckon" Rk97) >"$work/bad.out" 2>"$work/bad.err" && code=0 ||
    code=$?
[ "$code" -eq 2 ] || fail "a bad line: exit code $code, not 2"
expected="$settings:2: RUCKON_PAD must be a list of BUTTON=PC key names, such as x=space, y=p (or BUTTON=none), not 'x = enter, z = esc'"
[ "$(cat "$work/bad.err")" = "$expected" ] || fail "a bad line: $(cat "$work/bad.err")"
[ ! -s "$work/bad.out" ] || fail "a bad line: the game wrote $(cat "$work/bad.out")"
echo "bindings: a bad line refused with its file and line"
