#!/bin/sh
# Runs a program built for Windows under Wine, in the build's own prefix: the build's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR), through which ctest runs the tests. windows/test.sh makes the
# prefix and starts its server before the tests.   windows/wine.sh PREFIX PROGRAM [ARG...]
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
