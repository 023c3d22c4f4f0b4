#!/usr/bin/env bash
# ruckon97.exe under Wine, in an X server of its own: the player's sound settings made with
# --setup, then the launch opens one window, the game's menu comes up in it (its recording has
# the menu's mouse reading), and Esc from the menu ends the game with exit code 0.
#   windows/window_test.sh GAME_DIR EMULATOR...
set -euo pipefail
game_dir=$1
shift
wine=("$@")
# The X server is windows/test.sh's, started before the Wine session, whose desktop the windows
# open on: without it the test is skipped.
[ -n "${RUCKON_WINDOWS_DISPLAY:-}" ] || { echo "skipped: windows/test.sh gives the X server"; exit 77; }
display=$RUCKON_WINDOWS_DISPLAY
. "$(dirname "$0")/../tests/window/xvfb.sh"
export DISPLAY=$display

# The player's folder of the build's Wine prefix, made anew.
prefix=${wine[${#wine[@]}-1]}
rm -rf "$prefix/drive_c/users/$(id -un)/AppData/Roaming/ruckon97"
"${wine[@]}" "$game_dir/ruckon97.exe" --setup 00000 </dev/null >"$work/setup.out" 2>&1 ||
    fail "ruckon97.exe --setup 00000: $(cat "$work/setup.out")"

RUCKON_RECORD=$work/game.rec "${wine[@]}" "$game_dir/ruckon97.exe" </dev/null \
    >"$work/run.out" 2>"$work/run.err" &
program_pid=$!
wait_for 60 "the menu (the game said: $(cat "$work/run.err" 2>/dev/null))" has_mouse_reading "$work/game.rec"
windows=$(xdotool search --onlyvisible --name "^Ruckon '97" 2>/dev/null | sort -u | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows for one launch"
window=$(xdotool search --onlyvisible --name "^Ruckon '97" | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
leave_game "$work/run.err"
echo "ok: one window, the menu in it, and Esc ended the game"
