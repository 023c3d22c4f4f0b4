#!/usr/bin/env bash
# ruckon97.exe under Wine, in an X server of its own: the player's sound settings made with
# --setup, then the launch opens one window, the game's menu comes up in it (its recording has
# the menu's mouse reading), a match of two players on the keys is played in it, paused and
# ended keeping the scores, each player who scored types a name into the hall of fame, and Esc
# leaves the table and the menu, ending the game with exit code 0. The player's hiscores.dat in
# %APPDATA%\ruckon97 then holds the names with the scores the match's trace ended on.
# Then the window closed at the menu through Windows' own message, as by its close box: the
# game quits as it does on Linux when its window is closed there (the native build's launch,
# closed by the window manager's message, beside it), the closing page stays in the window until
# Esc, the launch ends with 0, and the pages written are the Linux launch's, byte for byte.
#   windows/window_test.sh GAME_DIR CLOSE_WINDOW NATIVE_BUILD EMULATOR...
set -euo pipefail
game_dir=$1 close_window=$2 native=$3
shift 3
wine=("$@")
# The X server is windows/test.sh's, started before the Wine session, whose desktop the windows
# open on: without it the test is skipped.
[ -n "${RUCKON_WINDOWS_DISPLAY:-}" ] || { echo "skipped: windows/test.sh gives the X server"; exit 77; }
display=$RUCKON_WINDOWS_DISPLAY
. "$(dirname "$0")/../tests/window/xvfb.sh"
. "$(dirname "$0")/launch.sh"
export DISPLAY=$display

# The player's folder of the build's Wine prefix, made anew.
prefix=${wine[${#wine[@]}-1]}
rm -rf "$prefix/drive_c/users/$(id -un)/AppData/Roaming/ruckon97"
"${wine[@]}" "$game_dir/ruckon97.exe" --setup 00000 </dev/null >"$work/setup.out" 2>&1 ||
    fail "ruckon97.exe --setup 00000: $(cat "$work/setup.out")"

# A table of ten scores of nought, which any score of the match beats.
hall=$prefix/drive_c/users/$(id -un)/AppData/Roaming/ruckon97/hiscores.dat
for _ in $(seq 10); do printf 'NOBODY   \r\n0000000\r\n'; done >"$hall"

RUCKON_RECORD=$work/game.rec RUCKON_TRACE=$work/game.trace "${wine[@]}" "$game_dir/ruckon97.exe" \
    </dev/null >"$work/run.out" 2>"$work/run.err" &
program_pid=$!
to_menu "$work/game.rec" "$work/run.err"
windows=$(xdotool search --onlyvisible --name "^Ruckon '97" 2>/dev/null | sort -u | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows for one launch"

# The menu's fade in over (a key pressed during a fade is not seen): TWO PLAYERS, START.
sleep 1
press Down Return Up Return
wait_for_match "$work/game.rec" >/dev/null
# Some 18 s of play, inside the level's 30, in which the idle paddles each miss a few balls;
# then P and Esc from the pause, which keeps the scores. The trace ends with the match.
sleep 18
press p
sleep 0.5
press Escape
wait_for 20 "the match's end in its trace" grep -q '^end ' "$work/game.trace"
grep -q '^match cpu=0 ' "$work/game.trace" || fail "not a match of two players: $(grep '^match' "$work/game.trace")"
scores=$(sed -n 's/^end sc1=\([0-9]*\) sc2=\([0-9]*\) terminat=0$/\1 \2/p' "$work/game.trace")
[ -n "$scores" ] || fail "the match was abandoned: $(grep '^end ' "$work/game.trace")"
read -r sc1 sc2 <<<"$scores"
[ "$sc1" -gt 0 ] || [ "$sc2" -gt 0 ] || fail "nobody scored in the match"

# A name for each player who scored, player 1's first: typed once the entry has faded in, and
# Enter pressed until the entry is in the file (an Enter during the fade is not seen).
enter_name() {
    local name=$1 score=$2 entry
    entry=$(printf '%-9s\t%07d' "$name" "$score")
    sleep 2
    # shellcheck disable=SC2046
    press $(echo "${name,,}" | sed 's/./& /g')
    for _ in $(seq 20); do
        press Return
        tr -d '\r' <"$hall" | paste - - | grep -a -q -x "$entry" && return 0
        sleep 0.3
    done
    fail "the hall of fame holds no $name with $score: $(tr '\r\n' ' |' <"$hall")"
}
[ "$sc1" -eq 0 ] || enter_name ACE "$sc1"
[ "$sc2" -eq 0 ] || enter_name TWO "$sc2"
leave_game "$work/run.err"
[ "$(grep -a -c NOBODY "$hall")" -eq $((10 - (sc1 > 0) - (sc2 > 0))) ] ||
    fail "the hall of fame lost its other entries: $(tr '\r\n' ' |' <"$hall")"

# A launch of LOG_NAME (its recording $work/LOG_NAME.rec, its output LOG_NAME.out) started by
# the command after CLOSE...: its window closed at the menu by CLOSE WINDOW_ID_OR_TITLE. The
# game quits at once (its recording says so) and the launch stays on its closing page until Esc.
close_at_menu() {
    local name=$1 by=$2 rec=$work/$1.rec
    shift 2
    local close=() start=()
    while [ "$1" != -- ]; do close+=("$1"); shift; done
    shift
    start=("$@")
    RUCKON_RECORD=$rec "${start[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    program_pid=$!
    to_menu "$rec" "$work/$name.err"
    sleep 1
    if [ "$by" = title ]; then "${close[@]}" "Ruckon '97"; else "${close[@]}" "$window"; fi ||
        fail "$name: the window was not asked to close"
    quit() { sed -n '/^[0-9]* [0-9]* exec ruckon$/,$p' "$rec" | grep -q '^[0-9]* [0-9]* quit$'; }
    wait_for 10 "$name: the game's quit" quit
    closing_page() { grep -q 'Press ESC' "$work/$name.out"; }
    wait_for 20 "$name: the closing page" closing_page
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "$name: the launch ended before Esc"
    leave_game "$work/$name.err"
}
close_at_menu windows title "${wine[@]}" "$close_window" -- "${wine[@]}" "$game_dir/ruckon97.exe"
mkdir "$work/linux"
cp -a "$native/ruckon"/. "$work/linux"/
cp "$prefix/drive_c/users/$(id -un)/AppData/Roaming/ruckon97/ruckon.cfg" "$work/linux"/
close_at_menu linux id "$native/tests/bin/xclose" -- sh -c 'cd "$1" && exec ./run' run "$work/linux"
cmp -s "$work/windows.out" "$work/linux.out" ||
    fail "the pages written differ from Linux's: $(diff <(tr -d '\r' <"$work/windows.out") <(tr -d '\r' <"$work/linux.out") | head -n 20)"

echo "ok: one window, the menu in it, a match of $sc1 to $sc2 into the hall of fame, and Esc ended the game; closed at the menu, the game quit as on Linux"
