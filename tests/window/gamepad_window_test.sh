#!/usr/bin/env bash
# A pad plugged into the running game (SDL's virtual joystick, in a real X server): it drives
# the menu to a match on the keys, steers paddle 1, pauses and resumes, ends the match and
# leaves the game; recorded, the run replays headless with the same trace.
set -euo pipefail
game_dir=$1
pad_probe=$2
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

display=""
for n in $(seq 191 240); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset RUCKON_HOST RUCKON_SCRIPT RUCKON_REPLAY SDL_VIDEODRIVER RUCKON_HEAP RUCKON_MOUSE
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir "$work/game"
cp "$game_dir"/*.qbm "$work/game/"

(cd "$work/game" && RUCKON_RECORD="$work/pad.rec" RUCKON_TRACE="$work/pad.trace" \
    timeout 60 "$pad_probe" Rk97) >"$work/pad.log" 2>&1 && code=0 || code=$?
[ "$code" -eq 0 ] || fail "the game ended with $code: $(cat "$work/pad.log")"
grep -q "Press ESC" "$work/pad.log" || fail "the pad's Back did not leave the game by the menu"
grep -q '^match cpu=1 tan=1 ' "$work/pad.trace" || fail "the pad did not choose P1 KEYBOARD and START"
targets=$(grep '^pass' "$work/pad.trace" | sed 's/.* m1y=\([0-9-]*\) .*/\1/' | sort -u | wc -l)
[ "$targets" -gt 3 ] || fail "the pad did not steer paddle 1"
grep -q 'terminat=1$' "$work/pad.trace" || fail "the pad's B did not end the match"
# The pause reads the port over and over until P comes again, where a match reads it once a
# frame: many reads of P's break code (25 + 128) within single frames.
most=$(awk '$3 == "port" && $4 == 96 && $5 == 153 { n[$1] += $6 == "" ? 1 : substr($6, 2) }
            END { for (f in n) if (n[f] > m) m = n[f]; print m + 0 }' "$work/pad.rec")
[ "$most" -ge 10 ] || fail "the pad's Start did not pause the match (at most $most reads a frame)"

(cd "$work/game" && RUCKON_REPLAY="$work/pad.rec" RUCKON_TRACE="$work/replay.trace" \
    "$game_dir/ruckon" Rk97) >"$work/replay.log" 2>&1 || fail "the replay failed: $(cat "$work/replay.log")"
cmp "$work/pad.trace" "$work/replay.trace" || fail "the replay's trace differs"
echo "pad: menu driven, match steered, paused and ended, game left; the replay has the same trace"
