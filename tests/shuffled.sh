#!/bin/sh
# The suite in a hostile environment and in a random order: every ctest test in a random
# schedule, then every GoogleTest program whole, in one process, its tests shuffled.
#   tests/shuffled.sh BUILD_DIR [SEED]
# The seed is printed; give it again to repeat a failing order.
set -eu
build=${1:?usage: tests/shuffled.sh BUILD_DIR [SEED]}
# GoogleTest takes seeds 1 to 99999 (0 would make it pick one from the clock).
seed=${2:-$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 99999 + 1 ))}
jobs=${JOBS:-6}
echo "shuffled suite: GTEST_RANDOM_SEED=$seed"

# Settings a user may well have exported; the tests must not see them.
export RUCKON_HEAP=1000 RUCKON_MOUSE=none RUCKON_TRACE=/nonexistent/t RUCKON_HOST=headless
export RUCKON_SCRIPT=/nonexistent/script RUCKON_CLOCK=bogus RUCKON_TIMEOUT=1 RUCKON_TEXT=window
export DISPLAY=:99 SDL_AUDIODRIVER=bogus SDL_VIDEODRIVER=bogus COLORTERM=truecolor
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed
# And a settings file of their own with a bad line, which no test may read.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir "$config/ruckon97"
printf 'RUCKON_HEAP = 1000\nRUCKON_NONSENSE = 1\n' >"$config/ruckon97/settings"
export XDG_CONFIG_HOME=$config

cd "$build"
ctest --output-on-failure --schedule-random -j "$jobs"

status=0
for program in $(ctest --show-only=json-v1 |
                 jq -r '.tests[] | select(any(.command[]?; startswith("--gtest_filter")))
                        | .command[0]' | sort -u); do
    echo "== $program (shuffled, seed $seed)"
    "$program" --gtest_brief=1 || { echo "FAILED: $program with GTEST_RANDOM_SEED=$seed"; status=1; }
done
exit $status
