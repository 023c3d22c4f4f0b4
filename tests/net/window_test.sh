#!/usr/bin/env bash
# What the players see in the window of a game on two machines: while the host waits, a page
# with its port in large letters; the game once the other machine joins; a small sign in the
# picture's corner while the other is late, gone when it is back; and when the other machine goes
# silent, a page saying so that stays until a key, then exit code 3.
set -euo pipefail
game_dir=$1
xdot=$2
. "$(dirname "$0")/../window/xvfb.sh"
start_display 24
game_folder
folder=$work/game
mkdir "$work/joiner"
cp "$game_dir"/*.qbm "$work/joiner"/

. "$(dirname "$0")/pages.sh"

port=$(free_port)
(cd "$folder" && RUCKON_TEXT=window RUCKON_NET_HOST=$port RUCKON_CLOCK=12:00:00 exec "$game_dir/ruckon" Rk97) \
    >"$work/host.out" 2>"$work/host.err" </dev/null &
program_pid=$!
window=$(timeout 20 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
    fail "the waiting host opened no window: $(cat "$work/host.err")"
wait_for 10 "the waiting page" blue_page
large_digits "$port" "waiting page"
kill -0 "$program_pid" || fail "the host ended while waiting: $(cat "$work/host.err")"

# The joiner, headless, in the menu a while; then killed.
(cd "$work/joiner" && RUCKON_HOST=headless RUCKON_NET_JOIN=127.0.0.1:$port RUCKON_CLOCK=12:00:00 \
    RUCKON_RECORD=rec exec "$game_dir/ruckon" Rk97) >"$work/joiner.out" 2>"$work/joiner.err" </dev/null &
joiner_pid=$!
in_menu() { has_mouse_reading "$work/joiner/rec"; }
wait_for 30 "the game on both" in_menu
not_blue() { [ "$(dot 4 4)" != 0000aa ]; }
wait_for 10 "the game in the host's window" not_blue
# The joiner stopped a while: the sign's yellow frame over the picture's top right corner.
picture_320() {
    import -window "$window" "$work/window.png" || fail "no screenshot of the window"
    convert "$work/window.png" -filter point -resize '320x200!' -depth 8 rgb:"$work/window.rgb"
}
sign_dot() { picture_320; od -An -tx1 -j $(( (2 * 320 + 286) * 3 )) -N 3 "$work/window.rgb" | tr -d ' \n'; }
[ "$(sign_dot)" != f0c020 ] || fail "the sign shows while the other is in time"
kill -STOP "$joiner_pid"
sign_shown() { [ "$(sign_dot)" = f0c020 ]; }
wait_for 5 "the sign while the other is late" sign_shown
kill -CONT "$joiner_pid"
sign_gone() { [ "$(sign_dot)" != f0c020 ]; }
wait_for 5 "the sign gone once the other is back" sign_gone
grep -q "waiting for the other machine at frame" "$work/host.err" || fail "the wait was not said"
kill -KILL "$joiner_pid"
wait "$joiner_pid" 2>/dev/null || true
said() { grep -q "the other machine has not answered for 5 s" "$work/host.err"; }
wait_for 15 "the host's word that the other went silent" said
# The page stays with the line on it, light red on the text screen's first row.
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the host ended without leaving its page: $(cat "$work/host.err")"
take_picture
red=0
for x in $(seq 0 2 200); do
    for y in 4 8 12; do [ "$(picture_dot "$x" "$y")" = ff5555 ] && red=$((red + 1)); done
done
[ "$red" -gt 0 ] || fail "the page does not say why the game ended"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key space
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$program_pid" 2>/dev/null && fail "the page did not go on a key"
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 3 ] || fail "the host ended with $code, not 3: $(cat "$work/host.err")"
echo "ok: the waiting page, the game, and the page on the other's silence until a key"
