#!/usr/bin/env bash
# 10 seconds of VRetrace in a window under Xvfb, 10 of presents with the picture changing every
# frame, 10 of plain sleeps (the scheduler's floor) and 5 seconds of a poll loop: frame period,
# its spread and the CPU share of a core; then, with PRESENT_BENCH given, the cost of one whole
# present on each path. Usage: window_bench.sh PROBE [PRESENT_BENCH]
set -euo pipefail
probe=$1
# The server takes the first free display number itself.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$displayfile")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
unset RUCKON_HOST
"$probe" retrace 10
"$probe" draw 10
"$probe" floor 10
"$probe" poll 5
if [ -n "${2:-}" ]; then
    RUCKON_RENDER=software "$2"
    RUCKON_RENDER=gpu "$2"
fi
