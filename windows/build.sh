#!/bin/sh
# Builds the game for Windows into BUILD/windows-build with the cross compilers
# (windows/toolchain.cmake), its libraries from Debian's source packages (windows/deps.sh, into
# BUILD/windows-deps, once), and what the generators make from the native build BUILD; then the
# zip (windows/zip.sh).   windows/build.sh [BUILD] [TARGET...]
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
sh "$here/deps.sh" "$build/windows-deps"
out=$build/windows-build
# A build folder configured from another source folder is made anew, since CMake refuses it.
cache=$out/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$top" "$cache"; then
    rm -rf "$out"
fi
cmake -S "$top" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DRUCKON_WINDOWS_DEPS="$build/windows-deps/prefix" -DRUCKON_NATIVE_BUILD="$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TARGET_MESSAGES=OFF -DRUCKON_WERROR="${WERROR:-OFF}" \
    -DBUILD_TESTING="${WINDOWS_TESTS:-OFF}" >"$build/windows-configure.log" 2>&1 ||
    { tail -n 30 "$build/windows-configure.log" >&2; exit 1; }
cmake --build "$out" -j "${JOBS:-6}" ${1:+--target "$@"}
