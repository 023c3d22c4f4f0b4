#!/usr/bin/env bash
# The SDL front end in a real X server: the intro opens its window, shows the same picture as
# the headless host does at the same moment, a key sent to the window skips it, and closing
# the window ends the program at once with exit code 0.
set -euo pipefail
game_dir=$1
xclose=$2
. "$(dirname "$0")/xvfb.sh"
start_display 24

# The picture stands still from the end of the fade-in (0.5 s) to 3.5 s.
(cd "$game_dir" && printf '2000 shot headless\n' >"$work/script" &&
 RUCKON_HOST=headless RUCKON_SCRIPT="$work/script" RUCKON_SHOTS="$work" ./intro.exe Rk97)
[ -f "$work/headless.png" ] || fail "no headless shot"

(cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --classname '^intro$' | head -n 1) ||
    fail "the intro opened no window"
# The picture stands still from 0.5 s to 3.5 s after the window opens; on a loaded machine the
# first look may still catch the fade, so look a few times within the still part.
convert "$work/headless.png" -depth 8 rgb:"$work/headless.rgb"
sleep 0.8
matched=0 differing=""
for _ in $(seq 8); do
    if import -window "$window" "$work/window.png" 2>"$work/import.log"; then
        geometry=$(identify -format '%wx%h' "$work/window.png")
        [ "$geometry" = "960x720" ] || fail "window is $geometry, expected 960x720 (320x240 at scale 3)"
        # Back to 320x200 by taking the middle of each shown pixel (3 wide, 3.6 high).
        convert "$work/window.png" -filter point -resize '320x200!' -depth 8 rgb:"$work/window.rgb"
        if cmp -s "$work/window.rgb" "$work/headless.rgb"; then matched=1; break; fi
        differing=$( (cmp -l "$work/window.rgb" "$work/headless.rgb" || true) | wc -l)
    fi
    sleep 0.25
done
[ -s "$work/window.png" ] || fail "no screenshot of the window: $(cat "$work/import.log")"
[ "$matched" = 1 ] || fail "the window's picture differs from the headless shot in $differing bytes"

# A key skips it: on a machine slow enough that the intro ran out while it was looked at, on a
# fresh one.
if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" || true
    (cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro.log" 2>&1 &
    program_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --classname '^intro$' | head -n 1) ||
        fail "the intro opened no window"
    sleep 0.3
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers space
for _ in $(seq 60); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$program_pid" 2>/dev/null; then fail "a key did not skip the intro"; fi
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "the intro ended with $code: $(cat "$work/intro.log")"
# Closing the window ends the program at once, with exit code 0.
(cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro2.log" 2>&1 &
program_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --classname '^intro$' | head -n 1) ||
    fail "the intro opened no window"
sleep 0.3
"$xclose" "$window"
# "At once": well within the intro's own four seconds, even on a loaded machine.
for _ in $(seq 40); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$program_pid" 2>/dev/null; then fail "closing the window did not end the intro"; fi
wait "$program_pid" && code=0 || code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "closing the window ended the intro with $code: $(cat "$work/intro2.log")"
echo "intro window: opened, picture matches the headless shot, skipped by a key, closed at once"
