#!/usr/bin/env bash
# ruckon97.exe's music through SDL's Windows audio under Wine: Wine's audio driver speaks to a
# sound server of the test's own (pulseaudio on a null sink, in a runtime folder of the test's),
# whose monitor is recorded while the launch runs in the X server windows/test.sh gives. With a
# sound card in the player's settings the music comes (the menu's seconds are loud, and DMP says
# nothing of running without it); with none the sink hears nothing.
#   windows/sound_test.sh GAME_DIR EMULATOR...
set -euo pipefail
game_dir=$1
shift
wine=("$@")
[ -n "${RUCKON_WINDOWS_DISPLAY:-}" ] || { echo "skipped: windows/test.sh gives the X server"; exit 77; }
command -v pulseaudio >/dev/null && command -v parecord >/dev/null ||
    { echo "skipped: pulseaudio and parecord are not installed"; exit 77; }
display=$RUCKON_WINDOWS_DISPLAY
. "$(dirname "$0")/../tests/window/xvfb.sh"
. "$(dirname "$0")/launch.sh"
export DISPLAY=$display
prefix=${wine[${#wine[@]}-1]}
player=$prefix/drive_c/users/$(id -un)/AppData/Roaming/ruckon97

# The sound server and its recorder: the server's socket in the test's runtime folder, which
# Wine's pulse driver finds through PULSE_SERVER.
server_pid="" recorder_pid=""
stop_sound() {
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    recorder_pid="" server_pid=""
}
trap 'stop_sound; cleanup' EXIT
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
mkdir -p "$work/home"

# Half a second's loudness (RMS of 16-bit samples) of the recording WAV, one number a line.
loudness() {
    python3 - "$1" <<'PY'
import array, math, sys, wave
w = wave.open(sys.argv[1])
samples = array.array("h", w.readframes(w.getnframes()))
step = w.getframerate() * w.getnchannels() // 2
for i in range(0, len(samples) - step + 1, step):
    part = samples[i:i + step]
    print(int(math.sqrt(sum(x * x for x in part) / len(part))))
PY
}

# The launch with the sound settings CHARS, its sink's monitor recorded into $work/CHARS.wav
# from before the launch until the menu has been up for four seconds.
play() {
    local chars=$1 rec=$work/$1.rec wav=$work/$1.wav
    rm -rf "$player"
    "${wine[@]}" "$game_dir/ruckon97.exe" --setup "$chars" </dev/null >"$work/setup.out" 2>&1 ||
        fail "ruckon97.exe --setup $chars: $(cat "$work/setup.out")"
    HOME=$work/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
        -L "module-null-sink sink_name=test rate=44100" -L module-native-protocol-unix \
        </dev/null >"$work/server.log" 2>&1 &
    server_pid=$!
    wait_for 10 "the sound server" test -S "$PULSE_RUNTIME_PATH/native"
    HOME=$work/home parecord -d test.monitor --latency-msec=50 --file-format=wav "$wav" </dev/null >/dev/null 2>&1 &
    recorder_pid=$!
    recording() { [ -f "$wav" ] && [ "$(stat -c %s "$wav")" -gt 8192 ]; }
    wait_for 10 "the monitor's recording" recording
    RUCKON_RECORD=$rec "${wine[@]}" "$game_dir/ruckon97.exe" </dev/null >"$work/$chars.out" \
        2>"$work/$chars.err" &
    program_pid=$!
    to_menu "$rec" "$work/$chars.err"
    sleep 4
    stop_sound
    leave_game "$work/$chars.err"
}

play 52513
loud=$(loudness "$work/52513.wav" | awk '$1 > 500' | wc -l)
[ "$loud" -ge 4 ] || fail "with a sound card the sink heard $loud loud half seconds: $(loudness "$work/52513.wav" | tr '\n' ' ')"
! grep -q "without music" "$work/52513.err" || fail "DMP said: $(cat "$work/52513.err")"

play 00000
heard=$(loudness "$work/00000.wav" | awk '$1 > 50' | wc -l)
[ "$heard" -eq 0 ] || fail "with no sound card the sink heard $heard half seconds of sound"
rm -rf "$player"
echo "ok: the music through Wine's audio, $loud loud half seconds at the menu; none without a card"
