#!/usr/bin/env bash
# The game's command without a terminal, as the desktop's menu starts it, with a settings file the
# launch refuses: the refusal is shown in a message box, and is on standard error as from a shell;
# once the box is answered the command ends with the launch's code for it, 2.
set -euo pipefail
game_dir=$1
command=$2
. "$(dirname "$0")/xvfb.sh"
start_display 24

# An installed tree: the command in games/, the game folder beside it in lib/ruckon97.
mkdir -p "$work/tree/games" "$work/tree/lib" "$work/home"
cp "$command" "$work/tree/games/ruckon97"
ln -s "$game_dir" "$work/tree/lib/ruckon97"
mkdir "$XDG_CONFIG_HOME/ruckon97"
printf 'RUCKON_SCALE = big\n' >"$XDG_CONFIG_HOME/ruckon97/settings"

HOME=$work/home XDG_DATA_HOME=$work/data "$work/tree/games/ruckon97" \
    >"$work/out" 2>"$work/err" </dev/null &
program_pid=$!
# The box is titled as every window of the game; its name is UTF-8, which xwininfo reads.
find_box() { box=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"Ruckon '97\".*/\1/p" | head -n 1); [ -n "$box" ]; }
wait_for 20 "a message box" find_box
grep -q "RUCKON_SCALE must be" "$work/err" || fail "the refusal is not on standard error: $(cat "$work/err")"
kill -0 "$program_pid" 2>/dev/null || fail "the command did not wait for the box to be answered"
for _ in $(seq 40); do
    xdotool windowfocus "$box" key Return 2>/dev/null || true
    sleep 0.1
    kill -0 "$program_pid" 2>/dev/null || break
done
kill -0 "$program_pid" 2>/dev/null && fail "the box did not go on Return"
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 2 ] || fail "the command ended with $code"
[ ! -e "$work/data/ruckon97/ruckon.cfg" ] || fail "SETUP ran with the settings refused"
echo "ok: the refused settings shown in a message box, exit 2"
