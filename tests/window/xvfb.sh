# What every window test starts with, sourced by tests/window/*_test.sh: a temporary folder
# `work`, removed at exit together with the X server and the program under test (`program_pid`);
# `fail`; `start_display DEPTH [NUMBER]`, an X server of DEPTH bits; a private runtime folder; none of
# the shell's game or SDL settings; waits on what the program under test does (`wait_for`,
# and on a game's recording `wait_for_menu REC`, `wait_for_match REC`) in place of fixed sleeps;
# `press KEY...` and `leave_game`; a game folder (`game_folder`) and a replay that must agree
# (`replay_agrees`), for a test that sets `game_dir`.
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number nobody uses: the server itself takes the first free one, so that tests
# started at the same moment never share one. A second call replaces the server. The server does
# not reset when its last client leaves, which would refuse a connection made just then (an
# xdotool's, as the program under test closes its window).
# Servers started at the same moment by tests beside each other can reach for the same number,
# and the one that loses gives up; it is started again, a few times.
# `start_display DEPTH NUMBER` takes display NUMBER and no other, for a run by hand beside others.
start_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    for attempt in 1 2 3 4 5; do
        rm -f "$work/display"
        if [ -n "${2:-}" ]; then
            echo "$2" >"$work/display"
            Xvfb ":$2" -screen 0 "1280x1024x$1" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
            xvfb_pid=$!
            break
        fi
        Xvfb -displayfd 3 -screen 0 "1280x1024x$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            [ -s "$work/display" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        [ -s "$work/display" ] && break
        kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
        sleep "0.$attempt"
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No settings file of the user's: an empty folder of them.
export XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_CONFIG_HOME"
for name in $(env | sed -n 's/^\(RUCKON_[A-Za-z0-9_]*\|SDL_[A-Za-z0-9_]*\|WAYLAND_DISPLAY\|COLORTERM\)=.*/\1/p'); do
    unset "$name"
done
# The X and GL libraries keep memory to the end; a sanitizer build checks them for errors, not leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Polls `CHECK...` every 50 ms for up to SECONDS; fails naming WHAT when it never held, or at
# once when the program under test has ended meanwhile.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 20))); do
        "$@" && return 0
        [ -z "$program_pid" ] || kill -0 "$program_pid" 2>/dev/null || fail "$what: the program ended first"
        sleep 0.05
    done
    fail "$what: not within $seconds s"
}

# The game's menu polls the mouse at each frame, and nothing before it does: once the recording
# REC has a mouse reading the menu is up and takes input.
has_mouse_reading() { grep -q '^[0-9]* [0-9]* mouse ' "$1" 2>/dev/null; }
wait_for_menu() {
    wait_for 20 "$1: the menu" has_mouse_reading "$1"
}

# A match reads the time of day once as it starts and polls its input from the end of its fade
# in: once the recording REC has a reading after that clock line, the match takes input. Prints
# the frame of that reading.
reading_after_clock() {
    local frame
    frame=$(sed -n '/^[0-9]* [0-9]* clock /{n;p;q}' "$1" 2>/dev/null | cut -d' ' -f1)
    [ -n "$frame" ] && echo "$frame"
}
wait_for_match() {
    wait_for 20 "$1: the match" reading_after_clock "$1"
}

# Keys held long enough for the game to sample each at a retrace.
press() {
    for k in "$@"; do
        xdotool keydown "$k"; sleep 0.06; xdotool keyup "$k"; sleep 0.15
    done
}

# From a match to the end of the game: Esc ends the match, leaves the hall of fame's table that
# follows and, at the menu, ends the game. One that comes during a fade is not seen, so it is
# pressed again until the game has ended; the game must end with code 0 (else the fail names
# LOG's text, if given).
leave_game() {
    local code
    for _ in $(seq 60); do
        press Escape || true  # the game may be closing its window just then
        sleep 0.2
        kill -0 "$program_pid" 2>/dev/null || break
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the game did not end on Esc"
    wait "$program_pid" && code=0 || code=$?
    program_pid=""
    [ "$code" -eq 0 ] || fail "the game ended with $code${1:+: $(cat "$1")}"
}

# A game folder of the test's own, $work/game: the game's pictures, or (`game_folder all`) every
# file of the game directory.
game_folder() {
    mkdir "$work/game"
    if [ "${1:-}" = all ]; then cp -a "$game_dir"/. "$work/game"/; else cp "$game_dir"/*.qbm "$work/game"/; fi
}

# The recording REC replayed on the headless host in the folder DIR: its trace must be TRACE's,
# byte for byte.
replay_agrees() {
    local dir=$1 rec=$2 trace=$3
    (cd "$dir" && RUCKON_REPLAY="$rec" RUCKON_TRACE="$trace.replay" RUCKON_TIMEOUT=600 \
        "$game_dir/ruckon" Rk97) >"$trace.replay.log" 2>&1 ||
        fail "the replay of $rec failed: $(cat "$trace.replay.log")"
    cmp "$trace" "$trace.replay" || fail "the replay's trace differs from $trace"
}
