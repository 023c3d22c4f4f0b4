#!/bin/sh
# Plays the installed game headless from an installed tree: `ruckon97 --setup 00000`, then a
# whole launch through ruckon97 with a two-player match paused and ended, both names typed into
# the hall of fame, and the game left. The settings and the hall of fame must land in the user's
# folder under a fresh HOME, and the installed tree must not change by a byte.
#   play_installed.sh TREE COMMAND
# TREE is the root of the installed files, COMMAND the ruckon97 in it.
set -eu
tree=$1 command=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ruckon-play-XXXXXX")
trap 'rm -rf "$work"' EXIT
home=$work/home runtime=$work/runtime shots=$work/shots
mkdir -p "$home" "$shots"
mkdir -m 0700 "$runtime"
user=$home/.local/share/ruckon97

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every path of the tree with its type, mode, link target and contents' checksum.
listing() {
    (cd "$1" && find . -printf '%p %y %m %l\n' | sort &&
        find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
listing "$tree" > "$work/tree.before"

game() {
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" RUCKON_HOST=headless \
        RUCKON_CLOCK=12:00:00 RUCKON_SHOTS="$shots" "$@"
}

game "$command" --setup 00000 > "$work/setup.out" 2>&1 || fail "ruckon97 --setup 00000: $(cat "$work/setup.out")"
[ "$(od -An -c "$user/ruckon.cfg" | tr -s ' ')" = " 0 0 0 0 0 \r \n" ] ||
    fail "ruckon.cfg in $user: $(od -c "$user/ruckon.cfg" 2>&1)"
[ "$(stat -c %a "$user")" = 700 ] || fail "the user folder's mode is $(stat -c %a "$user")"
listing "$tree" | cmp -s - "$work/tree.before" || fail "--setup changed the installed tree"


# intro: Esc skips it. ruckon: Down, Enter (two players), Up, Enter (START); a minute of play,
# P and Esc end the match keeping the scores; both names, Space leaves the table, Esc the menu;
# then Esc ends run's wait after the closing page (run's clock goes on by the game's time).
cat > "$work/script.txt" <<'SCRIPT'
intro: 1000 key 1 down
intro: 1050 key 1 up
ruckon: 1500 key 80 down
ruckon: 1550 key 80 up
ruckon: 1800 key 28 down
ruckon: 1850 key 28 up
ruckon: 2100 key 72 down
ruckon: 2150 key 72 up
ruckon: 2400 key 28 down
ruckon: 2450 key 28 up
ruckon: 60100 key 25 down
ruckon: 60150 key 25 up
ruckon: 61000 key 1 down
ruckon: 61050 key 1 up
ruckon: 66000 shot entry
ruckon: 66100 type ace
ruckon: 66500 key 28 down
ruckon: 66550 key 28 up
ruckon: 70000 type two
ruckon: 70500 key 28 down
ruckon: 70550 key 28 up
ruckon: 74000 shot table
ruckon: 74500 key 57 down
ruckon: 74550 key 57 up
ruckon: 78000 key 1 down
ruckon: 78050 key 1 up
run: 100000 key 1 down
run: 100050 key 1 up
SCRIPT
game RUCKON_SCRIPT="$work/script.txt" RUCKON_TIMEOUT=600 "$command" < /dev/null \
    > "$work/play.out" 2> "$work/play.err" || fail "the launch ended with $?: $(cat "$work/play.err")"
grep -q 'SoundCard:       None' "$work/play.out" || fail "no report of the settings: $(head -c 2000 "$work/play.out")"
grep -q 'Press ESC' "$work/play.out" || fail "no closing page: $(tail -c 2000 "$work/play.out")"
[ -s "$shots/entry.png" ] && [ -s "$shots/table.png" ] || fail "the hall of fame was not reached: $(cat "$work/play.err")"

# Player 2 scored more, so TWO stands first; the other eight places keep the empty defaults.
tr -d '\r' < "$user/hiscores.dat" > "$work/hiscores"
[ "$(wc -l < "$work/hiscores")" = 20 ] || fail "hiscores.dat has $(wc -l < "$work/hiscores") lines"
[ "$(sed -n '1p;3p' "$work/hiscores")" = "$(printf 'TWO      \nACE      ')" ] ||
    fail "the names in hiscores.dat: $(cat "$work/hiscores")"
sed -n '2p;4p' "$work/hiscores" | grep -qvx '[0-9]\{7\}' && fail "the scores in hiscores.dat: $(cat "$work/hiscores")"
[ "$(sed -n '2p' "$work/hiscores")" \> "$(sed -n '4p' "$work/hiscores")" ] || fail "the order of the scores"
[ "$(sed -n '4p' "$work/hiscores")" != 0000000 ] || fail "player 1 made the table with no points"
[ "$(ls -A "$user" | sort | tr '\n' ' ')" = "hiscores.dat ruckon.cfg " ] ||
    fail "the user folder holds: $(ls -A "$user")"

listing "$tree" | cmp -s - "$work/tree.before" || {
    listing "$tree" | diff "$work/tree.before" - >&2 || true
    fail "the launch changed the installed tree"
}
echo "played from $tree: ruckon.cfg and hiscores.dat in $user, the installed tree unchanged"
