#!/bin/sh
# What DMP's music costs a real sound server: pulseaudio from Debian, started here in a private
# runtime folder with a null sink and nothing else, serves DMP playing MUSIC.S3M for SECONDS at
# each buffer size of RUCKON_AUDIO_MS given (in turn, ROUNDS times), while the sink's monitor is
# recorded to show that the music reached it. DMP runs the game at its menu in an X server of
# the bench's own (Xvfb), as the launch does, and is stopped after it. Prints, per buffer size, the CPU of
# the sound server and of the process (DMP and the game in it; percent of one core, from /proc
# over the same window) and the RMS of what was recorded.
# Usage: [RATE=32] bench/sound/pulse_cost.sh BUILD [SECONDS] [ROUNDS] [MS ...]
# (RATE is DMP's -s, in kHz. Through pulseaudio DMP queues a second ahead at the server whatever
# RUCKON_AUDIO_MS says, which is there the margin past the play position from which a change of
# the voice volume rewrites the queue; through SDL's drivers it is the buffer.)
# Then, for each size, how soon a write of the voice volume reaches the monitor (speaker_latency,
# built where libpulse-dev is there).
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
rate=${RATE:-32}
rounds=${3:-3}
shift 3 2>/dev/null || shift $#
sizes=${*:-8 20 40}
game=$build/ruckon
work=$(mktemp -d)
server=""
xvfb=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" PULSE_RUNTIME_PATH="$work/runtime/pulse"
unset PULSE_SERVER DISPLAY WAYLAND_DISPLAY SDL_AUDIODRIVER SDL_VIDEODRIVER RUCKON_HOST \
    RUCKON_SCRIPT RUCKON_WAV 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "pulse_cost: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L "module-null-sink sink_name=bench rate=44100" -L module-native-protocol-unix \
    --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "pulse_cost: the sound server did not start" >&2; exit 1; }
pactl set-default-sink bench

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

echo "pulseaudio on a null sink; DMP at $rate kHz for $seconds s a run, $rounds rounds; $(nproc) cores," \
     "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/results"
for round in $(seq "$rounds"); do
    for ms in $sizes; do
        parecord -d bench.monitor --file-format=wav "$work/monitor.wav" &
        recorder=$!
        (cd "$game" && RUCKON_AUDIO_MS=$ms exec ./DMP MUSIC.S3M -p220 -s$rate "-w ruckon Rk97") \
            >"$work/dmp.log" 2>&1 &
        dmp=$!
        sleep 1.5
        s0=$(ticks "$server") d0=$(ticks "$dmp") t0=$(date +%s%N)
        sleep "$seconds"
        s1=$(ticks "$server") d1=$(ticks "$dmp") t1=$(date +%s%N)
        kill "$dmp"
        wait "$dmp" || true
        kill "$recorder"; wait "$recorder" 2>/dev/null || true
        rms=$(sox "$work/monitor.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
        echo "$ms $s0 $s1 $d0 $d1 $t0 $t1 $rms" | awk -v hz="$hz" '{ wall = ($7 - $6) / 1e9
            printf "%s %.2f %.2f %s\n", $1, 100 * ($3 - $2) / hz / wall, 100 * ($5 - $4) / hz / wall, $8 }' |
            tee -a "$work/results"
    done
done
echo "RUCKON_AUDIO_MS  sound server CPU %  DMP+game CPU %  monitor RMS dB (means over $rounds rounds)"
awk '{ n[$1]++; s[$1] += $2; d[$1] += $3; r[$1] = $4 } END { for (m in n) printf "%15s %19.2f %15.2f %s\n", m, s[m] / n[m], d[m] / n[m], r[m] }' \
    "$work/results" | sort -n

# How soon a voice volume write is heard, by buffer size: DMP's music path through the same
# server, the monitor recorded in 2 ms blocks (the figure includes that capture's own delay).
pactl set-default-source bench.monitor
echo "a write of the voice volume heard at the sink's monitor:"
for ms in $sizes; do
    [ -x "$build/bench/sound/speaker_latency" ] && { RUCKON_AUDIO_MS=$ms "$build/bench/sound/speaker_latency" 20 || true; }
done
