#!/usr/bin/env bash
# What a joiner sees in its window: while it connects, a page saying so with the host's port in
# large letters; when the connect finds no game (no host answers; another joiner that the host
# welcomed after this one joined first), a page with the line standard error has, which stays
# until a key, then exit code 2 with that line alone on standard error.
set -euo pipefail
game_dir=$1
xdot=$2
. "$(dirname "$0")/../window/xvfb.sh"
host_pid="" first_pid="" relay_pid=""
trap 'for p in $host_pid $first_pid $relay_pid; do kill "$p" 2>/dev/null || true; done; cleanup' EXIT
start_display 24
game_folder
folder=$work/game
for side in host first; do
    mkdir "$work/$side"
    cp "$game_dir"/*.qbm "$work/$side"/
done

. "$(dirname "$0")/pages.sh"
not_blue() { [ "$(dot 4 4)" != 0000aa ]; }
# The joiner in the window, joining 127.0.0.1:PORT.
join_in_window() {
    (cd "$folder" && RUCKON_TEXT=window RUCKON_NET_JOIN=127.0.0.1:$1 RUCKON_CLOCK=12:00:00 \
        exec "$game_dir/ruckon" Rk97) >"$work/joiner.out" 2>"$work/joiner.err" </dev/null &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --classname '^ruckon$' | head -n 1) ||
        fail "the joiner opened no window: $(cat "$work/joiner.err")"
}
# The page of no game: LINE, light red from the first row, stays until a key; then exit code 2
# and standard error that line alone.
no_game_page() {
    local line=$1
    said() { [ -s "$work/joiner.err" ]; }
    wait_for 15 "the joiner's line" said
    wait_for 5 "the page of no game" not_blue
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "the joiner ended without leaving its page: $(cat "$work/joiner.err")"
    take_picture
    local red=0
    for x in $(seq 0 2 200); do
        for y in 4 8 12; do [ "$(picture_dot "$x" "$y")" = ff5555 ] && red=$((red + 1)); done
    done
    [ "$red" -gt 0 ] || fail "the page does not say why there is no game"
    [ "$(picture_dot 4 $((3 * 16 + 8)))" = 000000 ] || fail "the page holds more than the line"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key space
    for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$program_pid" 2>/dev/null && fail "the page did not go on a key"
    local code=0
    wait "$program_pid" || code=$?
    program_pid=""
    [ "$code" -eq 2 ] || fail "the joiner ended with $code, not 2: $(cat "$work/joiner.err")"
    printf 'ruckon: %s\n' "$line" | cmp -s - "$work/joiner.err" ||
        fail "standard error is not the line alone: $(cat "$work/joiner.err")"
}

# No host on the port: the page while the joiner greets, its port in large yellow letters, until
# the connect gives up.
port=$(free_port)
join_in_window "$port"
wait_for 10 "the connecting page" blue_page
large_digits "$port" "connecting page"
sleep 2
blue_page || fail "the connecting page went before the connect gave up"
no_game_page "no answer from the host 127.0.0.1:$port"

# Two joiners racing for one host (headless, as is the winner): this one greets it first, through
# a relay of the test's that lets the host's first welcome through and then nothing until the
# other has joined, so that the host has welcomed this one when the other's game starts.
port=$(free_port)
(cd "$work/host" && RUCKON_HOST=headless RUCKON_NET_HOST=$port RUCKON_CLOCK=12:00:00 \
    RUCKON_TIMEOUT=60 exec "$game_dir/ruckon" Rk97) >"$work/host.out" 2>"$work/host.err" </dev/null &
host_pid=$!
python3 -c '
import os, select, socket, sys, time
host = ("127.0.0.1", int(sys.argv[1]))
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
front.bind(("127.0.0.1", 0))
back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
back.bind(("127.0.0.1", 0))
with open(sys.argv[2] + ".port", "w") as f:
    f.write(str(front.getsockname()[1]))
joiner, welcomed, end = None, False, time.time() + 60
while time.time() < end:
    ready = select.select([front, back], [], [], 0.05)[0]
    if front in ready:
        data, joiner = front.recvfrom(2048)
        back.sendto(data, host)
    if back in ready:
        data = back.recv(2048)
        if joiner and (not welcomed or os.path.exists(sys.argv[2] + ".joined")):
            front.sendto(data, joiner)
        # "RK97", the version, the kind: 2 for a welcome.
        if len(data) > 5 and data[5] == 2 and not welcomed:
            welcomed = True
            open(sys.argv[2] + ".welcomed", "w").close()
' "$port" "$work/relay" &
relay_pid=$!
relayed() { [ -s "$work/relay.port" ]; }
wait_for 10 "the test's relay" relayed
join_in_window "$(cat "$work/relay.port")"
welcomed() { [ -e "$work/relay.welcomed" ]; }
wait_for 10 "the host's welcome to the joiner in the window" welcomed
(cd "$work/first" && RUCKON_HOST=headless RUCKON_NET_JOIN=127.0.0.1:$port RUCKON_CLOCK=12:00:00 \
    RUCKON_TIMEOUT=60 exec "$game_dir/ruckon" Rk97) >"$work/first.out" 2>"$work/first.err" </dev/null &
first_pid=$!
host_playing() { grep -q " joined; input delay" "$work/host.err"; }
wait_for 20 "the host's game with the other joiner" host_playing
touch "$work/relay.joined"
no_game_page "another machine joined the host first: no game"
kill "$first_pid" "$host_pid" "$relay_pid" 2>/dev/null || true
wait "$first_pid" "$host_pid" "$relay_pid" 2>/dev/null || true
host_pid="" first_pid="" relay_pid=""
echo "ok: the joiner's page while it connects, and its page of no game until a key"
