#!/bin/sh
# Every output the programs write at a path they are given (a recording, a GIF, a shot, a WAV
# file, a trace), on a disk that is full: the program ends with a failing code and one line naming the
# file, and nothing is left on the disk, neither under the name nor a temporary. The disk is a
# small tmpfs; where a mount is not permitted, a file size limit (ulimit -f) stands in for it.
# The same runs on a disk with room make each file, so that the runs do reach their writes.
set -eu
game=$(cd "$1" && pwd)
# The tests' PC, whose voicewriter keeps DMP playing for a second of real time.
test_pc=$2
# Every RUCKON_* setting of the caller's environment out: the runs below set what they need.
for name in $(env | sed -n 's/^\(RUCKON_[A-Z0-9_]*\)=.*/\1/p'); do unset "$name"; done
# and the player's settings file, which the settings take too.
export XDG_CONFIG_HOME=/nonexistent/ruckon-tests
work=$(mktemp -d)
disk=$work/disk
mounted=""
cleanup() {
    [ -z "$mounted" ] || umount "$disk" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM
fail() { echo "full disk: $*" >&2; exit 1; }
mkdir "$disk" "$work/room" "$work/game"
mkdir -m 700 "$work/runtime"
cp "$game"/*.qbm "$work/game/"
# The menu, a one-player match on the mouse with a shot in it, the hall of fame and the exit.
awk 'BEGIN { print "700 key 80 down"; print "740 key 80 up"; print "900 key 80 down"; print "940 key 80 up"
             print "1100 key 80 down"; print "1140 key 80 up"; print "1300 key 28 down"; print "1340 key 28 up"
             print "1500 key 72 down"; print "1540 key 72 up"; print "1700 key 72 down"; print "1740 key 72 up"
             print "1900 key 72 down"; print "1940 key 72 up"; print "2100 key 28 down"; print "2140 key 28 up"
             for (t = 2300; t < 66000; t += 30) printf "%d mouse 100 %d\n", t, 100 + 60 * sin((t - 2300) / 250)
             print "30000 shot match"
             print "68000 type ace"; print "68300 key 28 down"; print "68340 key 28 up"
             print "69500 key 57 down"; print "69540 key 57 up"
             for (t = 71000; t < 90000; t += 1500) { printf "%d key 1 down\n%d key 1 up\n", t, t + 40 } }' |
    sort -n -s -k1,1 >"$work/shot.script"
grep -v ' shot ' "$work/shot.script" >"$work/match.script"

if mount -t tmpfs -o size=64k,nr_inodes=64 tmpfs "$disk" 2>/dev/null; then mounted=yes; fi
# The disk full but for `1` KiB: less than the output takes.
fill() {
    if [ -n "$mounted" ]; then
        rm -f "$disk/filler"
        head -c 1048576 /dev/zero >"$disk/filler" 2>/dev/null || true
        [ "$1" -eq 0 ] || truncate -s "-$1K" "$disk/filler"
        limit=""
    else
        limit=$(( $1 > 0 ? $1 : 1 ))
    fi
}
listing() { ls -A "$1" | grep -v '^filler$' || true; }

# Runs the game (or DMP for the WAV file) in the game folder with the settings given: the exit
# code; what it said is in $work/err.
run_game() {
    (
        cd "$work/game"
        rm -f hiscores.dat
        trap '' XFSZ
        [ "$script" != music ] || { cp "$test_pc" DMP && : > voicewriter; }
        [ -z "$limit" ] || [ "$1" = room ] || ulimit -f "$limit"
        shift
        if [ "$script" = music ]; then
            exec env "$@" ./DMP "$game/MUSIC.S3M" -s22 "-w voicewriter Rk97 -p220 w1000"
        fi
        exec env XDG_RUNTIME_DIR="$work/runtime" RUCKON_HOST=headless \
            RUCKON_SCRIPT="$work/$script" RUCKON_TIMEOUT=100 "$@" "$game/ruckon" Rk97
    ) >/dev/null 2>"$work/err" && echo 0 || echo $?
}

# Each output: its setting, the name it is written under (the folder, for the shots), the room
# left on the disk, and what its one line says.
check() {
    what=$1 setting=$2 name=$3 free=$4 says=$5
    fill "$free"
    script=match.script
    [ "$setting" != RUCKON_SHOTS ] || script=shot.script
    [ "$setting" != RUCKON_WAV ] || script=music
    code=$(run_game room env "$setting=$work/room/${name}")
    [ "$code" -eq 0 ] || fail "$what: the run with room ended with $code: $(cat "$work/err")"
    made=$name
    [ "$name" != . ] || made=match.png
    [ -f "$work/room/$made" ] && [ -s "$work/room/$made" ] ||
        fail "$what: the run with room made no $made"
    code=$(run_game full env "$setting=$disk/${name}")
    [ "$code" -ne 0 ] || fail "$what: exit code 0 on a full disk"
    # One message; DMP wraps a long one at 80 columns, its further lines indented.
    [ "$(grep -vc '^ ' "$work/err")" -eq 1 ] || fail "$what: not one line: $(cat "$work/err")"
    grep -q "$says" "$work/err" || fail "$what: the line does not say '$says': $(cat "$work/err")"
    [ -z "$(listing "$disk")" ] || fail "$what: left on the disk: $(listing "$disk")"
    echo "full disk: $what: exit code $code, one line, nothing left"
}
check recording RUCKON_RECORD match.rec 16 "$disk/match.rec: cannot write the recording"
check GIF RUCKON_GIF match.gif 16 "$disk/match.gif: the GIF could not be written whole"
check shot RUCKON_SHOTS . 0 "cannot write the shot $disk/./match"
check WAV RUCKON_WAV music.wav 16 "cannot write $disk/music.wav"
check trace RUCKON_TRACE match.trace 16 "$disk/match.trace: cannot write the trace"

# A recording with no room even for its header leaves no empty file; one over an earlier
# recording, on a disk without room for it, leaves the earlier one whole. Either way exit code 2,
# one line, and nothing else on the disk.
script=match.script
for free in 0 16; do
    for earlier in no yes; do
        rm -f "$disk/filler" "$disk/old.rec"
        [ "$earlier" = no ] || printf 'ruckon-recording 2\nthe earlier one\n' >"$disk/old.rec"
        fill "$free"
        code=$(run_game full env "RUCKON_RECORD=$disk/old.rec")
        what="a recording with $free KiB free and $earlier earlier file"
        [ "$code" -eq 2 ] || fail "$what: exit code $code: $(cat "$work/err")"
        [ "$(grep -c . "$work/err")" -eq 1 ] || fail "$what: not one line: $(cat "$work/err")"
        grep -q "$disk/old.rec: cannot write the recording" "$work/err" ||
            fail "$what: the line does not name the recording: $(cat "$work/err")"
        if [ "$earlier" = yes ]; then
            [ "$(cat "$disk/old.rec")" = "$(printf 'ruckon-recording 2\nthe earlier one')" ] ||
                fail "$what: the earlier recording was not kept whole"
            [ "$(listing "$disk")" = old.rec ] || fail "$what: left on the disk: $(listing "$disk")"
        else
            [ -z "$(listing "$disk")" ] || fail "$what: left on the disk: $(listing "$disk")"
        fi
        echo "full disk: $what: exit code 2, one line, nothing left but the earlier file"
    done
done
rm -f "$disk/old.rec"
# With room, the new recording takes the earlier one's place whole, and no temporary is left.
mkdir "$work/over"
printf 'the earlier one\n' >"$work/over/old.rec"
code=$(run_game room env "RUCKON_RECORD=$work/over/old.rec")
[ "$code" -eq 0 ] || fail "a recording over an earlier one: exit code $code: $(cat "$work/err")"
tail -n 1 "$work/over/old.rec" | grep -q '^check ' || fail "a recording over an earlier one: not whole"
[ "$(ls -A "$work/over")" = old.rec ] || fail "a recording over an earlier one: left $(ls -A "$work/over")"
echo "full disk: a recording over an earlier one, with room: replaced whole"

# A trace appended to: the matches written before stay whole, this match's lines are taken out.
fill 16
printf 'match cpu=1\nend sc1=0 sc2=0 terminat=0\n' >"$disk/old.trace"
cp "$disk/old.trace" "$work/old.trace"
script=match.script
code=$(run_game full env "RUCKON_TRACE=$disk/old.trace")
[ "$code" -eq 2 ] || fail "an appended trace: exit code $code: $(cat "$work/err")"
cmp -s "$disk/old.trace" "$work/old.trace" || fail "an appended trace: not as it was before the match"
rm -f "$disk/old.trace"
echo "full disk: an appended trace: exit code 2, the earlier match kept whole"

# A link or a FIFO (no reader) under an output's name is refused at once: code 2, one line, the
# link's target untouched and the FIFO still a FIFO.
echo keep >"$work/target"
for kind in link fifo; do
    for setting in RUCKON_RECORD RUCKON_GIF RUCKON_WAV RUCKON_TRACE; do
        out=$work/room/out.$kind
        rm -f "$out"
        if [ "$kind" = link ]; then ln -s "$work/target" "$out"; else mkfifo "$out"; fi
        script=match.script
        [ "$setting" != RUCKON_WAV ] || script=music
        code=$(run_game room env "$setting=$out")
        [ "$code" -eq 2 ] || fail "$setting as a $kind: exit code $code: $(cat "$work/err")"
        [ "$(grep -vc '^ ' "$work/err")" -eq 1 ] || fail "$setting as a $kind: not one line: $(cat "$work/err")"
        [ "$(cat "$work/target")" = keep ] || fail "$setting as a $kind: written through"
        [ "$kind" = link ] || [ -p "$out" ] || fail "$setting as a $kind: the FIFO was replaced"
    done
    echo "full disk: a $kind as each output: refused with code 2"
done
