#!/usr/bin/env bash
# The SDL front end in a real X server: the intro opens its window, shows the same picture as
# the headless host does at the same moment, a key sent to the window skips it, and closing
# the window ends the program at once with exit code 0.
set -euo pipefail
game_dir=$1
xclose=$2
work=$(mktemp -d)
xvfb_pid=""
intro_pid=""
cleanup() {
    [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number nobody uses: the server itself takes the first free one, so that tests
# started at the same moment never share one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Nothing of the shell's game or SDL settings reaches the programs.
for name in $(env | sed -n 's/^\(RUCKON_[A-Za-z0-9_]*\|SDL_[A-Za-z0-9_]*\|WAYLAND_DISPLAY\|COLORTERM\)=.*/\1/p'); do
    unset "$name"
done
# The X and GL libraries keep memory to the end; a sanitizer build checks them for errors, not leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The picture stands still from the end of the fade-in (0.5 s) to 3.5 s.
(cd "$game_dir" && printf '2000 shot headless\n' >"$work/script" &&
 RUCKON_HOST=headless RUCKON_SCRIPT="$work/script" RUCKON_SHOTS="$work" ./intro.exe Rk97)
[ -f "$work/headless.png" ] || fail "no headless shot"

(cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro.log" 2>&1 &
intro_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^intro$' | head -n 1) ||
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
        differing=$(cmp -l "$work/window.rgb" "$work/headless.rgb" | wc -l)
    fi
    sleep 0.25
done
[ -s "$work/window.png" ] || fail "no screenshot of the window: $(cat "$work/import.log")"
[ "$matched" = 1 ] || fail "the window's picture differs from the headless shot in $differing bytes"

# A key skips it: on a machine slow enough that the intro ran out while it was looked at, on a
# fresh one.
if ! kill -0 "$intro_pid" 2>/dev/null; then
    wait "$intro_pid" || true
    (cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro.log" 2>&1 &
    intro_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^intro$' | head -n 1) ||
        fail "the intro opened no window"
    sleep 0.3
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers space
for _ in $(seq 60); do kill -0 "$intro_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$intro_pid" 2>/dev/null; then fail "a key did not skip the intro"; fi
wait "$intro_pid" && code=0 || code=$?
intro_pid=""
[ "$code" -eq 0 ] || fail "the intro ended with $code: $(cat "$work/intro.log")"
# Closing the window ends the program at once, with exit code 0.
(cd "$game_dir" && exec ./intro.exe Rk97) >"$work/intro2.log" 2>&1 &
intro_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^intro$' | head -n 1) ||
    fail "the intro opened no window"
sleep 0.3
"$xclose" "$window"
# "At once": well within the intro's own four seconds, even on a loaded machine.
for _ in $(seq 40); do kill -0 "$intro_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$intro_pid" 2>/dev/null; then fail "closing the window did not end the intro"; fi
wait "$intro_pid" && code=0 || code=$?
intro_pid=""
[ "$code" -eq 0 ] || fail "closing the window ended the intro with $code: $(cat "$work/intro2.log")"
echo "intro window: opened, picture matches the headless shot, skipped by a key, closed at once"
