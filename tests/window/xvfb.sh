# What every window test starts with, sourced by tests/window/*_test.sh: a temporary folder
# `work`, removed at exit together with the X server and the program under test (`program_pid`);
# `fail`; `start_display DEPTH`, an X server of DEPTH bits; a private runtime folder; and none
# of the shell's game or SDL settings.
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
# started at the same moment never share one. A second call replaces the server.
start_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "1280x1024x$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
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
