#!/usr/bin/env bash
# A game on two machines in the Windows build, over Winsock on 127.0.0.1: two ruckon.exe under
# Wine, the host playing player 1 on the keys and the joiner player 2 on the mouse; then the
# same game with a Windows host and a Linux joiner (the native build's ruckon). Each pair's
# traces, merged input scripts and standard output are the same on both machines and the same
# as one PC's that plays the merged input alone (the other build's PC for the Windows pair, the
# Windows PC for the mixed one); the host's hall of fame has player 1's name in it, the same as
# the one PC's, and the joiner's is left as it was.
# Then a Windows host and a Linux joiner that meet by a code through the Linux build's lobby.
#   windows/net_test.sh GAME_DIR NATIVE_BUILD EMULATOR...
set -euo pipefail
game_dir=$1 native_dir=$2/ruckon lobby=$2/lobby/bin/ruckon97-lobby
shift 2
wine=("$@")
work=$(mktemp -d)
pids=() pids_kept=()
trap 'for p in "${pids[@]}" "${pids_kept[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The menu with the keys: TWO PLAYERS, P1 KEYBOARD, START; Down and Up in turns for 14 s of
# play, a pause and Esc (the scores stand), player 1's name (player 2, who scores nothing in
# this game, has none to give), the table and the game left.
until=14000
{
    printf '%s\n' "800 key 80 down" "840 key 80 up" "950 key 28 down" "990 key 28 up" \
        "1100 key 80 down" "1140 key 80 up" "1250 key 28 down" "1290 key 28 up" \
        "1400 key 72 down" "1440 key 72 up" "1550 key 72 down" "1590 key 72 up" \
        "1700 key 28 down" "1740 key 28 up"
    for ((t = 2500; t + 600 <= until; t += 600)); do
        printf '%s\n' "$t key 80 down" "$((t + 250)) key 80 up" "$((t + 300)) key 72 down" \
            "$((t + 550)) key 72 up"
    done
    for at in "0 key 25 down" "40 key 25 up" "300 key 1 down" "340 key 1 up" "1300 type net" \
        "1800 key 28 down" "1840 key 28 up" "3500 key 57 down" "3540 key 57 up" \
        "4500 key 1 down" "4540 key 1 up"; do
        echo "$((until + ${at%% *})) ${at#* }"
    done
} >"$work/host.script"
# Player 2's paddle on the mouse, sweeping.
{
    y=100 dy=22
    for ((t = 3000; t < until; t += 200)); do
        echo "$t mouse 320 $y"
        if ((y + dy < 0 || y + dy > 199)); then dy=$((-dy)); fi
        y=$((y + dy))
    done
} >"$work/joiner.script"

# A hall of fame of ten entries: NAME SCORE pairs first, the rest empty.
hall() {
    local k=0
    while [ $# -gt 0 ]; do printf '%-9s\r\n%07d\r\n' "$1" "$2"; shift 2; k=$((k + 1)); done
    for ((; k < 10; k++)); do printf '%-9s\r\n%07d\r\n' "" 0; done
}

# One machine: ROLE (host or joiner) in the folder $work/NAME, its ruckon run by RUNNER...,
# with VAR=VALUE naming the other machine.
machine() {
    local name=$1 role=$2 net=$3
    shift 3
    local dir=$work/$name
    mkdir -p "$dir/runtime"
    chmod 700 "$dir/runtime"
    cp "$game_dir"/*.qbm "$dir"/
    cp "$work/$role.script" "$dir/script"
    if [ "$role" = host ]; then hall ANNA 50000 BERT 1000; else hall OTTO 99999; fi >"$dir/hiscores.dat"
    cp "$dir/hiscores.dat" "$dir/hiscores.before"
    (cd "$dir" && exec env -i "PATH=$PATH" "XDG_RUNTIME_DIR=$dir/runtime" RUCKON_HOST=headless \
        RUCKON_CLOCK=12:00:00 RUCKON_SCRIPT=script RUCKON_TRACE=trace RUCKON_NET_SCRIPT=merged \
        "$net" timeout 120 "$@" Rk97) </dev/null >"$dir/out" 2>"$dir/err" &
    pids+=($!)
}

run_with() {
    if [ "$1" = wine ]; then echo "${wine[@]}" "$game_dir/ruckon.exe"; else echo "$native_dir/ruckon"; fi
}

# One PC, run by RUNNER (wine or native), playing the merged input of the game NAME alone with
# the host's hall of fame as it was: the same trace as the game's, the same hall of fame after.
one_pc() {
    local name=$1 runner=$2 h=$work/$1-host dir=$work/$1-one code=0
    mkdir -p "$dir/runtime"
    chmod 700 "$dir/runtime"
    cp "$game_dir"/*.qbm "$dir"/
    cp "$h/merged" "$dir/script"
    cp "$h/hiscores.before" "$dir/hiscores.dat"
    # shellcheck disable=SC2046
    (cd "$dir" && exec env -i "PATH=$PATH" "XDG_RUNTIME_DIR=$dir/runtime" RUCKON_HOST=headless \
        RUCKON_CLOCK=12:00:00 RUCKON_SCRIPT=script RUCKON_TRACE=trace \
        timeout 120 $(run_with "$runner") Rk97) </dev/null >"$dir/out" 2>"$dir/err" || code=$?
    [ "$code" -eq 0 ] || fail "$name: one PC ($runner) ended with $code: $(cat "$dir/err")"
    cmp -s "$h/trace" "$dir/trace" || fail "$name: one PC's trace ($runner) differs from the game's"
    cmp -s "$h/hiscores.dat" "$dir/hiscores.dat" || fail "$name: one PC's hall of fame ($runner) differs from the host's"
}

free_udp_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A game between HOST_RUNNER and JOINER_RUNNER (each "wine" or "native"), named NAME, and its
# merged input on one PC run by ONE_RUNNER.   game NAME HOST_RUNNER JOINER_RUNNER ONE_RUNNER
# With LOBBY (an address) the host asks it for a code, which the joiner gives.
game() {
    local name=$1 host_runner=$2 joiner_runner=$3 one_runner=$4 lobby=${5:-} port code said
    port=$(free_udp_port)
    pids=()
    if [ -z "$lobby" ]; then
        # shellcheck disable=SC2046
        machine "$name-host" host "RUCKON_NET_HOST=$port" $(run_with "$host_runner")
        # The host listens before the joiner greets it; a greeting before then is sent again.
        sleep 0.5
        # shellcheck disable=SC2046
        machine "$name-joiner" joiner "RUCKON_NET_JOIN=127.0.0.1:$port" $(run_with "$joiner_runner")
    else
        # shellcheck disable=SC2046
        machine "$name-host" host "RUCKON_NET_HOST=code" env "RUCKON_LOBBY=$lobby" $(run_with "$host_runner")
        said=""
        for _ in $(seq 200); do
            said=$(sed -n 's/.*the code is \([0-9A-Z]\{5\}-[0-9A-Z]\{5\}\): .*/\1/p' "$work/$name-host/err" 2>/dev/null | head -n 1)
            [ -n "$said" ] && break
            kill -0 "${pids[0]}" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$said" ] || fail "$name: the host said no code: $(cat "$work/$name-host/err")"
        # shellcheck disable=SC2046
        machine "$name-joiner" joiner "RUCKON_NET_JOIN=$said" env "RUCKON_LOBBY=$lobby" $(run_with "$joiner_runner")
    fi
    for role in host joiner; do
        code=0
        wait "${pids[0]}" || code=$?
        pids=("${pids[@]:1}")
        [ "$code" -eq 0 ] || fail "$name: the $role ended with $code: $(cat "$work/$name-$role/err")"
    done
    local h=$work/$name-host j=$work/$name-joiner
    grep -q '^end ' "$h/trace" || fail "$name: the match did not end: $(cat "$h/err")"
    cmp -s "$h/trace" "$j/trace" || fail "$name: the two machines' traces differ"
    cmp -s "$h/merged" "$j/merged" || fail "$name: the two machines' merged input differs"
    cmp -s "$h/out" "$j/out" || fail "$name: the two machines' standard output differs"
    grep -q '^end sc1=[1-9][0-9]* sc2=0 terminat=0$' "$h/trace" ||
        fail "$name: not the game of player 1's points alone: $(grep '^end ' "$h/trace")"
    for n in ANNA BERT NET; do
        grep -a -q "^$n " "$h/hiscores.dat" || fail "$name: no $n in the host's hall of fame: $(tr '\r\n' ' |' <"$h/hiscores.dat")"
    done
    cmp -s "$j/hiscores.dat" "$j/hiscores.before" || fail "$name: the joiner's hall of fame changed"
    one_pc "$name" "$one_runner"
    echo "$name: $(grep -c '^pass' "$h/trace") passes, $(grep '^end ' "$h/trace"), the same on both machines"
}

[ -x "$native_dir/ruckon" ] || fail "no native build at $native_dir"
game windows wine wine native
game mixed wine native wine
# A Windows host by a code through the Linux lobby on 127.0.0.1, with a Linux joiner: the host's
# own addresses it tells the lobby come from Windows' interfaces.
lobby_port=$(free_udp_port)
"$lobby" --bind 127.0.0.1 --port "$lobby_port" </dev/null >"$work/lobby.out" 2>"$work/lobby.err" &
lobby_pid=$!
pids_kept=("$lobby_pid")
for _ in $(seq 100); do grep -q 'pairing on UDP port' "$work/lobby.err" && break; sleep 0.05; done
grep -q 'pairing on UDP port' "$work/lobby.err" || fail "the lobby did not start: $(cat "$work/lobby.err")"
game by-code wine native wine "127.0.0.1:$lobby_port"
