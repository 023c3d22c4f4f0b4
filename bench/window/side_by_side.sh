#!/usr/bin/env bash
# The game's window beside the emulator peer, on one X server (Xvfb 1280x1024x24), in one run:
# DOSBox showing the peer's mode-19 loop, ruckon at the menu, ruckon in a demo match, and the
# whole launcher path (run, intro, mixstow, DMP on the dummy audio driver, ruckon at the menu),
# the game's three on both render paths; then, through a real sound server, the launch with its
# music (the launcher path with no audio driver named, so that DMP finds the server itself) beside
# DOSBox with its sound on.
# Each round runs every subject once, one after another; a subject is measured for SECONDS after
# WARMUP seconds from the moment its window appears.
#
# The sound server is pulseaudio from Debian, started here in the bench's private runtime folder
# with a null sink and nothing else; what reaches the sink is recorded from its monitor during each
# sound subject, and its RMS printed, to show that the sound is there. The server's CPU is counted
# beside the process tree and the X server for every subject (idle, it costs next to nothing).
#
# Figures: CPU of the subject's process tree and of the X server apart (% of one core, from
# /proc), peak RSS (VmHWM; for the launcher path summed over the programs alive at the end),
# picture updates a second as the X server sees them (DAMAGE), and every figure of the game as
# a ratio to DOSBox's of the same round set.
#
# Then the window's looks in a demo match at 1280x1024 and at 3840x2160 (below, in a block of
# their own).
#
# Usage: [PATHS="software gpu"] [OTHER=build-folder] [SCREEN=WxH] [FULL=1]
#        side_by_side.sh [BUILD] [ROUNDS] [SECONDS] [WARMUP]
# (defaults: build 3 10 3; PATHS names the render paths the game's subjects run on; with OTHER,
# that build's game at the menu, in the match and in the launch with music is measured too in
# every round, as "...-other", for a paired figure of two builds; SCREEN is the X server's size,
# 1280x1024 unless set; with FULL=1 the game at the menu and in the match is measured again in
# every round with its window switched to full screen by Alt+Enter and given the screen's size
# once it appears, as "...-full", beside its 960x720 window; LOOKS=0 leaves out the block of
# the looks).
# Installs the Debian packages dosbox, pulseaudio and pulseaudio-utils when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
seconds=${3:-10}
warmup=${4:-3}
# The peer lives beside the repository (../shared/peer); from a linked worktree, beside its main
# tree.
peer=${PEER:-$root/../shared/peer}
if [ ! -d "$peer" ] && common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
    peer=$(dirname "$common")/../shared/peer
fi
counter=$build/bench/window/damage_count
[ -x "$counter" ] || { echo "side_by_side: build first ($counter missing)" >&2; exit 1; }
[ -f "$peer/dosbox-peer-b.conf" ] || { echo "side_by_side: no peer in $peer" >&2; exit 1; }
if ! command -v dosbox >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends dosbox
fi
if ! command -v pulseaudio >/dev/null || ! command -v parecord >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        pulseaudio pulseaudio-utils
fi

work=$(mktemp -d)
xvfb_pid=""
first_xvfb=""
subject_pid=""
pulse_pid=""
cleanup() {
    [ -n "$subject_pid" ] && kill -- "-$subject_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$first_xvfb" ] && kill "$first_xvfb" 2>/dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server takes the first free display number itself.
screen=${SCREEN:-1280x1024}
other=""
[ -n "${OTHER:-}" ] && other=$(cd "$OTHER" && pwd)
# Its windows found by title, which older builds name after the program (xdotool's patterns
# ignore case, so this finds "ruckon", "ruckon-match" and "Ruckon '97" alike).
other_search='--name ^ruckon'
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "side_by_side: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset RUCKON_HOST RUCKON_SCRIPT RUCKON_VERBOSE RUCKON_AUDIO_MS SDL_VIDEODRIVER SDL_AUDIODRIVER \
    PULSE_SERVER

# The sound server, private to the bench: its socket and cookie in the bench's folders.
mkdir -m 700 "$work/home"
export HOME=$work/home PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L "module-null-sink sink_name=bench" -L module-native-protocol-unix \
    --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "side_by_side: pulseaudio did not start" >&2; exit 1; }
pactl set-default-sink bench

# A game directory of its own, with a sound card configured for the launcher path.
cp -r "$build/ruckon" "$work/game"
mkdir -p "$work/tools"
cp "$build/tools/ruckon-match" "$work/tools/"
(cd "$work/game" && ./setup 52513 >/dev/null)
if [ -n "$other" ]; then
    mkdir -p "$work/other/tools"
    cp -r "$other/ruckon" "$work/other/game"
    cp "$other/tools/ruckon-match" "$work/other/tools/"
    (cd "$work/other/game" && ./setup 52513 >/dev/null)
fi

hz=$(getconf CLK_TCK)
# The process tree under PID (itself included).
tree() {
    local all=" $1 " grew=1
    while [ $grew -eq 1 ]; do
        grew=0
        for stat in /proc/[0-9]*/stat; do
            local line pid ppid
            line=$(cat "$stat" 2>/dev/null) || continue
            pid=${line%% *}
            ppid=$(echo "${line##*) }" | awk '{print $2}')
            if [[ "$all" == *" $ppid "* && "$all" != *" $pid "* ]]; then all="$all$pid "; grew=1; fi
        done
    done
    echo $all
}
ticks() {
    local sum=0
    for pid in "$@"; do
        local line
        line=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        sum=$((sum + $(echo "${line##*) }" | awk '{print $12 + $13}')))
    done
    echo $sum
}
peak_kb() {
    local sum=0
    for pid in "$@"; do
        local kb
        kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null) || continue
        sum=$((sum + ${kb:-0}))
    done
    echo $sum
}

# measure NAME "SEARCH" DIR COMMAND...: one sample, appended to results as
# "NAME cpu% x% rss_kb updates/s".
measure() {
    local name=$1 search=$2 dir=$3
    shift 3
    (cd "$dir" && exec setsid "$@") >"$work/$name.log" 2>&1 &
    subject_pid=$!
    local window
    # A busy X server may refuse a connection for a moment: asked again.
    window=""
    for _ in 1 2 3 4 5; do
        # shellcheck disable=SC2086 # the search is xdotool's options and a pattern, split on blanks
        window=$(timeout 30 xdotool search --sync $search 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || {
        echo "side_by_side: $name opened no window: $(cat "$work/$name.log")" >&2
        exit 1
    }
    if [ -n "${full_screen:-}" ]; then
        # Without a window manager nobody resizes a window made full screen: it is given the
        # screen's size here, as a window manager would.
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key alt+Return
        xdotool windowmove "$window" 0 0 windowsize "$window" "${screen%x*}" "${screen#*x}"
    fi
    # The looks' block sizes the window (window_size "W H"); the rest keep its first size.
    [ -z "${window_size:-}" ] || xdotool windowsize --sync "$window" $window_size
    sleep "$warmup"
    local pids
    pids=$(tree "$subject_pid")
    local c0 x0 s0 c1 x1 s1 t0 t1 recorder=""
    if [ -n "${record_sound:-}" ]; then
        parecord -d bench.monitor --file-format=wav "$work/$name.wav" &
        recorder=$!
    fi
    t0=$(date +%s.%N)
    c0=$(ticks $pids)
    x0=$(ticks "$xvfb_pid")
    s0=$(ticks "$pulse_pid")
    local counted
    counted=$("$counter" "$window" "$seconds")
    c1=$(ticks $pids)
    x1=$(ticks "$xvfb_pid")
    s1=$(ticks "$pulse_pid")
    t1=$(date +%s.%N)
    local rms=-
    if [ -n "$recorder" ]; then
        kill "$recorder" 2>/dev/null || true
        wait "$recorder" 2>/dev/null || true
        rms=$(sox "$work/$name.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
        rm -f "$work/$name.wav"
    fi
    local rss
    rss=$(peak_kb $pids)
    kill -- "-$subject_pid" 2>/dev/null || true
    wait "$subject_pid" 2>/dev/null || true
    subject_pid=""
    awk -v n="$name" -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        -v r="$rss" -v u="$counted" -v s=$((s1 - s0)) -v rms="$rms" 'BEGIN {
            split(u, f, " "); wall = t1 - t0
            printf "%s %.2f %.2f %d %.1f %.2f %s\n", n, 100 * c / hz / wall, 100 * x / hz / wall, r, f[1] / f[2], 100 * s / hz / wall, rms
        }' | tee -a "$work/results"
    sleep 0.5
}

echo "Xvfb $display ${screen}x24; $rounds rounds of $seconds s after $warmup s; $(nproc) cores," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "subject cpu% x-server% peak-rss-kB updates/s sound-server% monitor-RMS-dB"
for round in $(seq "$rounds"); do
    echo "-- round $round"
    measure dosbox '--name ^DOSBox' "$peer" dosbox -conf dosbox-peer-b.conf
    for path in ${PATHS:-software gpu}; do
        measure "menu-$path" '--classname ^ruckon$' "$work/game" env RUCKON_RENDER=$path ./ruckon Rk97
        measure "match-$path" '--classname ^ruckon$' "$work/game" env RUCKON_RENDER=$path \
            ../tools/ruckon-match 2 1 12 7 120
        measure "launcher-$path" '--classname ^ruckon$' "$work/game" env RUCKON_RENDER=$path \
            SDL_AUDIODRIVER=dummy ./run
        if [ -n "${FULL:-}" ]; then
            full_screen=1
            measure "menu-$path-full" '--classname ^ruckon$' "$work/game" env RUCKON_RENDER=$path ./ruckon Rk97
            measure "match-$path-full" '--classname ^ruckon$' "$work/game" env RUCKON_RENDER=$path \
                ../tools/ruckon-match 2 1 12 7 120
            full_screen=""
        fi
    done
    if [ -n "$other" ]; then
        measure menu-other "$other_search" "$work/other/game" env RUCKON_RENDER=software ./ruckon Rk97
        measure match-other "$other_search" "$work/other/game" env RUCKON_RENDER=software \
            ../tools/ruckon-match 2 1 12 7 120
    fi
    record_sound=1
    measure dosbox-sound '--name ^DOSBox' "$peer" dosbox -conf dosbox-peer-sound.conf
    measure launch-music '--classname ^ruckon$' "$work/game" ./run
    [ -n "$other" ] && measure launch-music-other "$other_search" "$work/other/game" ./run
    record_sound=""
done

# The window's looks: a demo match on the software path, the window as large as the screen, in
# each look (RUCKON_SCALE, RUCKON_ASPECT, RUCKON_FILTER): at 1280x1024 beside DOSBox's figures
# above, and at 3840x2160 on an X server of that size of its own, for the figures alone.
looks="integer:RUCKON_SCALE=integer fit:RUCKON_SCALE=fit square:RUCKON_ASPECT=square"
looks="$looks scanlines:RUCKON_FILTER=scanlines fit-scanlines:RUCKON_SCALE=fit:RUCKON_FILTER=scanlines"
measure_looks() {
    local tag=$1 look
    window_size=$2
    for look in $looks; do
        local settings=${look#*:}
        # shellcheck disable=SC2086 # the look's settings, one word each
        measure "look-${look%%:*}-$tag" '--classname ^ruckon$' "$work/game" \
            env RUCKON_RENDER=software ${settings//:/ } ../tools/ruckon-match 2 1 12 7 120
    done
    window_size=""
}
# LOOKS=0 leaves this block out.
[ "${LOOKS:-1}" = 0 ] && rounds_of_looks=0 || rounds_of_looks=$rounds
for round in $(seq "$rounds_of_looks"); do
    echo "-- looks, round $round"
    measure_looks 1280x1024 "1280 1024"
done
first_xvfb=$xvfb_pid
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$work/display-4k" >"$work/xvfb-4k.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display-4k" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display-4k")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
for round in $(seq "$rounds_of_looks"); do
    echo "-- looks at 3840x2160, round $round"
    measure_looks 3840x2160 "3840 2160"
done
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=$first_xvfb
first_xvfb=""
export DISPLAY=$display

echo
echo "Means over $rounds rounds (ratios to DOSBox's means; targets for the software path: menu"
echo "and match CPU <= 0.25x and RSS <= 0.3x, the launcher path's RSS in sum <= 0.5x):"
awk '
    $1 ~ /^look-/ { next }
    { n[$1]++; cpu[$1] += $2; xs[$1] += $3; rss[$1] += $4; ups[$1] += $5; order[$1] = order[$1] ? order[$1] : ++k; name[k] = $1 }
    END {
        pc = cpu["dosbox"] / n["dosbox"]; pr = rss["dosbox"] / n["dosbox"]
        printf "%-18s %8s %8s %10s %9s %10s %10s %s\n", "subject", "CPU %", "X %", "peak MB", "updates/s", "CPU ratio", "RSS ratio", "target"
        for (i = 1; i <= k; i++) {
            s = name[i]; c = cpu[s] / n[s]; r = rss[s] / n[s]
            target = ""
            if (s == "menu-software" || s == "match-software")
                target = (c <= 0.25 * pc && r <= 0.3 * pr) ? "met" : "NOT met"
            if (s == "launcher-software") target = (r <= 0.5 * pr) ? "met" : "NOT met"
            printf "%-18s %8.2f %8.2f %10.1f %9.1f %9.3fx %9.3fx %s\n", s, c, xs[s] / n[s], r / 1024, ups[s] / n[s], c / pc, r / pr, target
        }
    }' "$work/results"

echo
echo "The looks in a demo match, software path (means over $rounds rounds, ratios to DOSBox's"
echo "CPU at 1280x1024; target at 1280x1024: CPU <= 0.3x DOSBox's):"
awk '
    { n[$1]++; cpu[$1] += $2; xs[$1] += $3; rss[$1] += $4; ups[$1] += $5 }
    $1 ~ /^look-/ && !seen[$1]++ { order[++k] = $1 }
    END {
        pc = cpu["dosbox"] / n["dosbox"]
        printf "%-28s %8s %8s %10s %9s %10s %s\n", "subject", "CPU %", "X %", "peak MB", "updates/s", "CPU ratio", "target"
        for (i = 1; i <= k; i++) {
            s = order[i]; c = cpu[s] / n[s]
            target = s ~ /-1280x1024$/ ? (c <= 0.3 * pc ? "met" : "NOT met") : ""
            printf "%-28s %8.2f %8.2f %10.1f %9.1f %9.3fx %s\n", s, c, xs[s] / n[s], rss[s] / n[s] / 1024, ups[s] / n[s], c / pc, target
        }
    }' "$work/results"

echo
echo "Through the sound server (means over $rounds rounds; the whole is the process tree, the X"
echo "server and the sound server; target: the launch with music at most 0.3x DOSBox with sound):"
awk '
    $1 == "dosbox-sound" || $1 ~ /^launch-music/ {
        n[$1]++; cpu[$1] += $2; xs[$1] += $3; ss[$1] += $6; rms[$1] = rms[$1] " " $7
    }
    END {
        printf "%-14s %8s %8s %14s %8s %8s  %s\n", "subject", "tree %", "X %", "sound server %", "whole %", "ratio", "monitor RMS dB by round"
        d = (cpu["dosbox-sound"] + xs["dosbox-sound"] + ss["dosbox-sound"]) / n["dosbox-sound"]
        k = split("dosbox-sound launch-music launch-music-other", order, " ")
        for (i = 1; i <= k; i++) {
            s = order[i]
            if (!n[s]) continue
            w = (cpu[s] + xs[s] + ss[s]) / n[s]
            target = s == "launch-music" ? (w <= 0.3 * d ? "met" : "NOT met") : ""
            printf "%-14s %8.2f %8.2f %14.2f %8.2f %7.3fx %s %s\n", s, cpu[s] / n[s], xs[s] / n[s], ss[s] / n[s], w, w / d, rms[s], target
        }
    }' "$work/results"

