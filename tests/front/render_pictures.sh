#!/bin/sh
# Renders the front end's and the match's pictures for the README into docs/pictures/, headless,
# from the game folder of a build: sh tests/front/render_pictures.sh [BUILD]
set -eu
build=${1:-build}
out=$(pwd)/docs/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
cp "$build"/ruckon/*.qbm "$work/"
mkdir -p "$out"
cd "$work"

cat > menu.script <<'END'
700 shot menu-first-call
800 key 80 down
840 key 80 up
1000 key 28 down
1040 key 28 up
1200 key 28 down
1240 key 28 up
1500 shot menu-demo
1600 key 72 down
1640 key 72 up
1800 key 72 down
1840 key 72 up
2000 key 72 down
2040 key 72 up
2200 key 28 down
2240 key 28 up
3000 shot credits-page
3100 key 57 down
3140 key 57 up
3900 key 1 down
3940 key 1 up
END
RUCKON_HOST=headless RUCKON_SCRIPT=menu.script RUCKON_SHOTS="$out" XDG_RUNTIME_DIR="$work/runtime" \
    "$OLDPWD/$build/ruckon/ruckon" Rk97 -p220 > closing-page.txt
cp closing-page.txt "$out/closing-page.txt"

cat > hall.script <<'END'
700 type ace
900 shot name-entry
1000 key 28 down
1040 key 28 up
1700 shot hall-of-fame
1800 key 57 down
1840 key 57 up
END
RUCKON_HOST=headless RUCKON_SCRIPT=hall.script RUCKON_SHOTS="$out" XDG_RUNTIME_DIR="$work/runtime" \
    "$OLDPWD/$build/tests/front/front_probe" hall 1250 -1 > /dev/null
# A demo match of two-second levels: level 1 as it starts and in a rally, levels 9 and 10 as they
# start, and the closing banner; then one of 120 s levels, paused after 8 s.
cat > match.script <<'END'
500 shot match-level1
2000 shot match-rally
29000 shot match-level9
32500 shot match-level10
35500 shot match-win
END
RUCKON_HOST=headless RUCKON_SCRIPT=match.script RUCKON_SHOTS="$out" XDG_RUNTIME_DIR="$work/runtime" \
    "$OLDPWD/$build/tools/ruckon-match" 2 1 12 7 2 > /dev/null
cat > pause.script <<'END'
8000 key 25 down
8040 key 25 up
8600 shot match-pause
8700 key 1 down
8740 key 1 up
END
RUCKON_HOST=headless RUCKON_SCRIPT=pause.script RUCKON_SHOTS="$out" XDG_RUNTIME_DIR="$work/runtime" \
    "$OLDPWD/$build/tools/ruckon-match" 2 1 12 7 120 > /dev/null
# The intro, once it has faded in.
echo "1500 shot intro" > intro.script
RUCKON_HOST=headless RUCKON_SCRIPT=intro.script RUCKON_SHOTS="$out" XDG_RUNTIME_DIR="$work/runtime" \
    "$OLDPWD/$build/ruckon/intro.exe" Rk97 > /dev/null

# A rally, recorded on the headless host with the mouse swept up and down, made into a clip of
# the match from its first serve: docs/pictures/rally.gif.
awk 'BEGIN { print "700 key 28 down"; print "740 key 28 up"
             for (t = 1050; t < 9000; t += 30) printf "%d mouse 100 %d\n", t, 100 + 60 * sin((t - 1050) / 250) }' \
    > rally.script
rm -f hiscores.dat
RUCKON_HOST=headless RUCKON_SCRIPT=rally.script RUCKON_RECORD="$work/rally.rec" RUCKON_TIMEOUT=9 \
    XDG_RUNTIME_DIR="$work/runtime" "$OLDPWD/$build/ruckon/ruckon" Rk97 > /dev/null 2>&1 || true
RUCKON_GAME_DIR="$OLDPWD/$build/ruckon" sh "$OLDPWD/tools/clip" "$work/rally.rec" "$out/rally.gif" 2.2 7
echo "pictures in $out"
