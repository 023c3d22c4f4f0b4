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
# The server puts itself in the background; it is this script's own, and goes when the tests
# have run, however they ended.
wineserver -p </dev/null >/dev/null 2>&1 || true  # (already running for this prefix)
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
# The session's own processes (services, the desktop) start with its first program: here, so
# that none of them holds a test's pipes open.
wineboot </dev/null >/dev/null 2>&1
# Left out: the tests that drive a program on a pseudo-terminal; the one of a runtime folder
# that POSIX's rights open to others, which Windows' files do not have; and the one that takes
# printf for the trace's reals, since the C runtime's printf writes a NaN without its sign (the
# trace writes it with its sign, as on Linux).
posix_only='^(TerminalTest\.|HostProgramTest\.ARuntimeFolderOthersCouldChangeIsNotUsed$|Trace\.RealsAreWrittenAsPrintfWritesThem$)'
cd "$out" && ctest --output-on-failure -j "${JOBS:-6}" -E "$posix_only" "$@"
