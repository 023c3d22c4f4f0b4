#!/bin/sh
# The game's CPU at its menu in a 960x720 window, and the X server's, for several builds in turn
# on one Xvfb, in interleaved rounds: CPU time from the scheduler's own count
# (/proc/PID/task/*/schedstat, in nanoseconds, all the game's threads), so that figures of about
# one percent of a core can be told apart. Prints each round and the means, % of one core.
# MATCH=1 measures a demo match instead of the menu; SCREEN=WxH gives the X server that size
# (1280x1024 unless set); FULL=1 switches the window to full screen (Alt+Enter) once it appears
# and gives it the screen's size. FLOOR=1 measures in every round, beside the builds, what
# any program showing 70 frames a second pays: the first build's present_floor waking at each
# retrace and putting one rectangle of a shared image ("floor-put"), and waking alone
# ("floor-wake").
# Usage: bench/window/game_cpu.sh [ROUNDS] [SECONDS] BUILD [BUILD ...]
set -eu
rounds=${1:-3}
seconds=${2:-12}
shift 2
[ $# -gt 0 ] || { echo "usage: game_cpu.sh ROUNDS SECONDS BUILD [BUILD ...]" >&2; exit 2; }
work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x1024}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -m 700 "$work/runtime" "$work/config"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
unset RUCKON_HOST RUCKON_SCRIPT RUCKON_RENDER SDL_VIDEODRIVER 2>/dev/null || true
n=0
for build in "$@"; do
    n=$((n + 1))
    mkdir "$work/b$n"
    cp -r "$(cd "$build" && pwd)/ruckon" "$work/b$n/game"
    mkdir "$work/b$n/tools"
    cp "$build/tools/ruckon-match" "$work/b$n/tools/"
done
floor=""
if [ -n "${FLOOR:-}" ]; then
    floor=$(cd "$1" && pwd)/bench/window/present_floor
    [ -x "$floor" ] || { echo "game_cpu: build present_floor first ($floor missing)" >&2; exit 1; }
fi
ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
# measure N NAME: the running $game's CPU and the X server's over SECONDS after 3, as subject N
# of the round, then $game ended.
measure() {
    sleep 3
    g0=$(ns "$game") x0=$(ns "$xvfb")
    sleep "$seconds"
    g1=$(ns "$game") x1=$(ns "$xvfb")
    kill "$game"; wait "$game" 2>/dev/null || true
    game=""
    echo "$1 $2 $g0 $g1 $x0 $x1" | awk -v s="$seconds" '{
        printf "%s %s game %.3f %% X %.3f %%\n", $1, $2, ($4 - $3) / s / 1e7, ($6 - $5) / s / 1e7 }' |
        tee -a "$work/results"
}
if [ -n "${MATCH:-}" ]; then what="in a demo match"; else what="at its menu"; fi
[ -n "${FULL:-}" ] && what="$what, full screen"
echo "the game $what on ${SCREEN:-1280x1024}, $rounds rounds of $seconds s after 3 s; $(nproc) cores," \
     "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/results"
for round in $(seq "$rounds"); do
    i=0
    for build in "$@"; do
        i=$((i + 1))
        if [ -n "${MATCH:-}" ]; then
            (cd "$work/b$i/game" && exec ../tools/ruckon-match 2 1 12 7 120) >/dev/null 2>&1 &
        else
            (cd "$work/b$i/game" && exec ./ruckon Rk97) >/dev/null 2>&1 &
        fi
        game=$!
        if [ -n "${FULL:-}" ]; then
            # Without a window manager nobody resizes a window made full screen: it is given
            # the screen's size here, as a window manager would.
            # A busy X server may refuse a connection for a moment: asked again.
            window=""
            for _ in 1 2 3 4 5; do
                window=$(timeout 30 xdotool search --sync --classname '^ruckon' 2>/dev/null | head -n 1) || true
                [ -n "$window" ] && break
                sleep 0.5
            done
            [ -n "$window" ] || { echo "game_cpu: $build opened no window" >&2; exit 1; }
            xdotool windowfocus --sync "$window" 2>/dev/null || true
            xdotool key alt+Return
            size=${SCREEN:-1280x1024}
            xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
        fi
        measure "$i" "$build"
    done
    for kind in ${floor:+put wake}; do
        i=$((i + 1))
        "$floor" "$kind" &
        game=$!
        measure "$i" "floor-$kind"
    done
done
echo "means over $rounds rounds, and each build's ratio to the first's:"
awk '{ g[$1] += $4; x[$1] += $7; n[$1]++; name[$1] = $2 } END {
    for (i = 1; i in n; i++)
        printf "%-40s game %.3f %%  X %.3f %%  %.3fx\n", name[i], g[i] / n[i], x[i] / n[i], (g[i] / n[i]) / (g[1] / n[1]) }' \
    "$work/results"
