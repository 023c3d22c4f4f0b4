#!/bin/sh
# Builds the game and its tests for Windows (windows/build.sh) and runs the tests under Wine
# through ctest, in a Wine prefix of the build's own (BUILD/windows-build/wine-prefix, made once)
# whose server is started first, away from any pipe, and kept for the whole run: a program then
# starts in tens of milliseconds. The server ends with the run.   windows/test.sh [BUILD] [CTEST ARG...]
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
WINDOWS_TESTS=ON sh "$here/build.sh" "$build"
out=$build/windows-build
export WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: making the Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
fi
# An X server for the session's desktop, on which the window's test opens its window: started
# first, so that the session's processes have it. It and the Wine server are this script's own,
# and go when the tests have run, however they ended.
xvfb_pid=""
display_file=$(mktemp)
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
# RUCKON_XVFB_DISPLAY (":N") names the display to take; by default the first free one.
if command -v Xvfb >/dev/null 2>&1; then
    # shellcheck disable=SC2086
    Xvfb ${RUCKON_XVFB_DISPLAY:-} -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$display_file" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
    [ -s "$display_file" ] && export DISPLAY=":$(head -n 1 "$display_file")" RUCKON_WINDOWS_DISPLAY=":$(head -n 1 "$display_file")"
fi
# The server of a session left running (by an earlier run) goes first: the session starts anew
# with this X server. The server puts itself in the background.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
# The session's own processes (services, the desktop) start with its first program: here, so
# that none of them holds a test's pipes open.
wineboot </dev/null >/dev/null 2>&1
# Left out: the tests that drive a program on a pseudo-terminal; the one of a runtime folder
# that POSIX's rights open to others, which Windows' files do not have; and the one that takes
# printf for the trace's reals, since the C runtime's printf writes a NaN without its sign (the
# trace writes it with its sign, as on Linux).
posix_only='^(TerminalTest\.|HostProgramTest\.ARuntimeFolderOthersCouldChangeIsNotUsed$|Trace\.RealsAreWrittenAsPrintfWritesThem$)'
# A test that fails under Wine is run once more before it counts as failed: a loaded machine has
# made one of them miss its time under the emulator (a match test once in four runs); the native
# suite runs each test once.
cd "$out" && ctest --output-on-failure --repeat until-pass:2 -j "${JOBS:-6}" -E "$posix_only" "$@"
