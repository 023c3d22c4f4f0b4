#!/usr/bin/env bash
# Renders the README's pictures of the window's looks and of the on-screen keyboard into
# docs/pictures/, in an X server of its own: the menu in a 700x700 window under the default
# look, fit, square pixels and fit with scan lines (looks.png, two by two), and the hall of
# fame's name entry typed on the on-screen keyboard by a pad alone (onscreen-keyboard.png).
# Run from the top of the tree after a build: tests/window/render_looks.sh [BUILD [DISPLAY]],
# with DISPLAY the number of the X server to start (by default the first free one).
set -euo pipefail
build=${1:-build}
display=${2:-}
out=$(pwd)/docs/pictures
game_dir=$(cd "$build/ruckon" && pwd)
osk_probe=$(cd "$build/tests/bin" && pwd)/osk_probe
. "$(dirname "$0")/xvfb.sh"
start_display 24 $display
mkdir "$work/game"
cp "$game_dir"/*.qbm "$work/game/"

shot_menu() {
    local name=$1
    shift
    (cd "$work/game" && exec env "$@" "$game_dir/ruckon" Rk97) >"$work/$name.log" 2>&1 &
    program_pid=$!
    local window
    window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
        fail "$name: no window: $(cat "$work/$name.log")"
    xdotool windowsize --sync "$window" 700 700
    sleep 3
    import -window "$window" "$work/$name.png"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}
shot_menu integer RUCKON_SCALE=integer
shot_menu fit RUCKON_SCALE=fit
shot_menu square RUCKON_ASPECT=square
shot_menu scanlines RUCKON_SCALE=fit RUCKON_FILTER=scanlines
convert \( "$work/integer.png" "$work/fit.png" +append \) \
        \( "$work/square.png" "$work/scanlines.png" +append \) -append "$out/looks.png"

for _ in $(seq 10); do printf 'NOBODY   \r\n0000000\r\n'; done >"$work/game/hiscores.dat"
# The pad reads what the game has done from its recording, and holds with the name typed and
# Enter chosen on the keyboard until the picture is taken.
(cd "$work/game" && RUCKON_RECORD="$work/pad.rec" RUCKON_TRACE="$work/pad.trace" \
    OSK_PROBE_HOLD="$work/hold" exec "$osk_probe" Rk97) >"$work/pad.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
    fail "the pad's game opened no window: $(cat "$work/pad.log")"
wait_for 280 "the name typed on the on-screen keyboard" test -e "$work/hold"
# The window shows the pad's last move at its next present.
sleep 0.5
import -window "$window" "$out/onscreen-keyboard.png"
rm "$work/hold"
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "the pad's game ended with $code: $(cat "$work/pad.log")"
echo "wrote $out/looks.png and $out/onscreen-keyboard.png"
