#!/bin/sh
# Two homes, each a machine behind a router of its own that masquerades (nftables) onto a
# "public" network where the lobby runs, all in network namespaces this test makes: the host
# in one home shows a code, the joiner in the other gives it, and the two play one game in step
# through both routers, each having reached the other's router by its public address. With MODE
# `random` the routers give a new port for every destination (masquerade random,fully-random),
# where no direct path exists: the lobby names a relay (coturn, on the public side, sharing a
# secret with the lobby) and the game goes through it. In both, the two traces are one PC's
# run of the merged input. A watcher in a third home behind plain masquerade comes when the
# game has run for seconds, finds the host by the code (through the relay in `random`), and runs
# the same game. Needs root, ip and nft (and coturn for `random`); skipped (77)
# without them. Usage: nat_test.sh GAME_DIR LOBBY [plain|random]
set -eu
game=$(cd "$1" && pwd)
lobby=$2
mode=${3:-plain}
[ "$(id -u)" -eq 0 ] || { echo "nat: not root: skipped"; exit 77; }
command -v ip >/dev/null 2>&1 && command -v nft >/dev/null 2>&1 ||
    { echo "nat: no ip or nft: skipped"; exit 77; }
[ "$mode" = plain ] || command -v turnserver >/dev/null 2>&1 ||
    { echo "nat: no coturn: skipped"; exit 77; }
masquerade=masquerade
[ "$mode" = plain ] || masquerade="masquerade random,fully-random"

# Names of this run's own, so that runs side by side do not meet.
s=rk$$
pub=${s}pub r1=${s}r1 r2=${s}r2 h1=${s}h1 h2=${s}h2 r3=${s}r3 h3=${s}h3
work=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    for n in $pub $r1 $r2 $h1 $h2 $r3 $h3; do ip netns del "$n" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM
fail() { echo "nat: $*" >&2; exit 1; }

for n in $pub $r1 $r2 $h1 $h2 $r3 $h3; do
    ip netns add "$n" || { echo "nat: cannot make a network namespace: skipped"; exit 77; }
    ip -n "$n" link set lo up
done
# A cable from NS1 (ADDRESS1/24) to NS2 (ADDRESS2/24).
k=0
cable() {
    k=$((k + 1))
    ip link add "${s}x$k" type veth peer name "${s}y$k"
    ip link set "${s}x$k" netns "$1"
    ip link set "${s}y$k" netns "$3"
    ip -n "$1" addr add "$2/24" dev "${s}x$k"
    ip -n "$3" addr add "$4/24" dev "${s}y$k"
    ip -n "$1" link set "${s}x$k" up
    ip -n "$3" link set "${s}y$k" up
}
# The public network: the lobby's machine, which also carries the routers' datagrams.
cable "$pub" 10.0.1.1 "$r1" 10.0.1.2
cable "$pub" 10.0.2.1 "$r2" 10.0.2.2
cable "$pub" 10.0.3.1 "$r3" 10.0.3.2
# Each home: a machine and its router, which masquerades what goes out to the public side and,
# as home routers do, drops what comes in from there unasked.
cable "$r1" 192.168.1.1 "$h1" 192.168.1.2
cable "$r2" 192.168.2.1 "$h2" 192.168.2.2
cable "$r3" 192.168.3.1 "$h3" 192.168.3.2
for n in $pub $r1 $r2 $r3; do ip netns exec "$n" sysctl -qw net.ipv4.ip_forward=1; done
ip -n "$r1" route add default via 10.0.1.1
ip -n "$r2" route add default via 10.0.2.1
ip -n "$r3" route add default via 10.0.3.1
ip -n "$h1" route add default via 192.168.1.1
ip -n "$h2" route add default via 192.168.2.1
ip -n "$h3" route add default via 192.168.3.1
# The watcher's router masquerades plainly in both modes.
for r in "$r1 ${s}y1 $masquerade" "$r2 ${s}y2 $masquerade" "$r3 ${s}y3 masquerade"; do
    set -- $r
    ns=$1 dev=$2
    shift 2
    ip netns exec "$ns" nft -f - <<EOF
table ip home {
    chain out { type nat hook postrouting priority srcnat; oifname "$dev" $*; }
    chain in { type filter hook input priority filter; iifname "$dev" ct state new drop; }
}
EOF
done

relay_options=""
if [ "$mode" = random ]; then
    # The relay's secret, shared by coturn and the lobby alone.
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/secret"
    mkdir "$work/turn"
    ip netns exec "$pub" turnserver -n --listening-ip=10.0.1.1 --listening-port=3478 \
        --relay-ip=10.0.1.1 --min-port=49152 --max-port=49300 --use-auth-secret \
        --static-auth-secret="$(cat "$work/secret")" --realm=ruckon.test --no-tls --no-dtls \
        --no-cli --log-file="$work/turn/log" --pidfile="$work/turn/pid" \
        --userdb="$work/turn/db" > /dev/null 2>&1 &
    pids="$pids $!"
    relay_options="--relay 10.0.1.1:3478 --relay-secret-file $work/secret"
fi
ip netns exec "$pub" "$lobby" --port 9798 $relay_options 2> "$work/lobby.err" &
pids="$pids $!"

machine() {  # DIR: a game folder of its own
    mkdir -p "$work/$1/rt"
    chmod 700 "$work/$1/rt"
    cp "$game"/*.qbm "$work/$1/"
}
machine h
machine j
machine w
# A scripted match of two players, the host on the keys and the joiner on the mouse, that ends
# the game on both.
match=$(dirname "$0")/../golden/cases/two-players-keys.script
grep -v ' mouse ' "$match" > "$work/h/script"
grep ' mouse ' "$match" > "$work/j/script"
run_in() {  # DIR NS SETTING SETTING: the game in DIR, in the namespace NS
    cd "$work/$1" && exec ip netns exec "$2" env -i PATH="$PATH" XDG_RUNTIME_DIR="$work/$1/rt" \
        XDG_CONFIG_HOME=/nonexistent RUCKON_HOST=headless RUCKON_CLOCK=12:00:00 \
        RUCKON_SCRIPT=script RUCKON_NET_SCRIPT=merged RUCKON_TRACE=trace "$3" "$4" "$game/ruckon" Rk97
}
(run_in h "$h1" RUCKON_NET_HOST=code RUCKON_LOBBY=10.0.1.1 > "$work/h/out" 2> "$work/h/err") &
host=$!
pids="$pids $host"
code=""
for _ in $(seq 200); do
    code=$(sed -n 's/.*the code is \([0-9A-Z-]*\):.*/\1/p' "$work/h/err")
    [ -n "$code" ] && break
    sleep 0.1
done
[ -n "$code" ] || fail "the host said no code: $(cat "$work/h/err" "$work/lobby.err")"
joined=0
(run_in j "$h2" RUCKON_NET_JOIN="$code" RUCKON_LOBBY=10.0.2.1 > "$work/j/out" 2> "$work/j/err") &
joiner=$!
pids="$pids $joiner"
# The watcher comes once the game has run for a few seconds.
for _ in $(seq 100); do
    grep -q "joined" "$work/j/err" && break
    sleep 0.1
done
sleep 4
: > "$work/w/script"
(run_in w "$h3" RUCKON_NET_WATCH="$code" RUCKON_LOBBY=10.0.3.1 > "$work/w/out" 2> "$work/w/err") &
watcher=$!
pids="$pids $watcher"
wait "$joiner" || joined=$?
# A host whose joiner failed would wait on for another.
[ "$joined" -eq 0 ] || kill "$host" 2>/dev/null || true
hosted=0
wait "$host" || hosted=$?
[ "$joined" -eq 0 ] || fail "the joiner ended with $joined: $(cat "$work/j/err")"
[ "$hosted" -eq 0 ] || fail "the host ended with $hosted: $(cat "$work/h/err")"
watched=0
wait "$watcher" || watched=$?
[ "$watched" -eq 0 ] || fail "the watcher ended with $watched: $(cat "$work/w/err")"
if [ "$mode" = plain ]; then
    # Each reached the other's router, not the machine behind it.
    grep -q "joined 10.0.1.2:" "$work/j/err" || fail "the joiner did not reach the host's router: $(cat "$work/j/err")"
    grep -q "watching the game of 10.0.1.2:" "$work/w/err" || fail "the watcher did not reach the host's router: $(cat "$work/w/err")"
else
    # The joiner reached the host's address on the relay.
    grep -q "joined 10.0.1.1:" "$work/j/err" || fail "the joiner did not come through the relay: $(cat "$work/j/err")"
    grep -q "watching the game of 10.0.1.1:" "$work/w/err" || fail "the watcher did not come through the relay: $(cat "$work/w/err")"
fi
grep -q "10.0.2.2:[0-9]* joined" "$work/h/err" || fail "the host did not hear the joiner's router: $(cat "$work/h/err")"
cmp -s "$work/h/merged" "$work/j/merged" || fail "the two machines played different input"
cmp -s "$work/h/trace" "$work/j/trace" || fail "the two machines' traces differ: $(diff "$work/h/trace" "$work/j/trace" | head -5)"
cmp -s "$work/h/trace" "$work/w/trace" || fail "the watcher's trace differs: $(diff "$work/h/trace" "$work/w/trace" | head -5)"
cmp -s "$work/h/merged" "$work/w/merged" || fail "the watcher played other input"
played=$(sed -n 's/.*from its start, \([0-9]*\) frames played.*/\1/p' "$work/w/err")
[ "${played:-0}" -ge 140 ] || fail "the watcher did not come late: $(cat "$work/w/err")"
# One PC playing the merged input alone: the same trace.
machine one
cp "$work/h/merged" "$work/one/script"
(cd "$work/one" && env -i PATH="$PATH" XDG_RUNTIME_DIR="$work/one/rt" XDG_CONFIG_HOME=/nonexistent \
    RUCKON_HOST=headless RUCKON_CLOCK=12:00:00 RUCKON_SCRIPT=script RUCKON_TRACE=trace \
    "$game/ruckon" Rk97 > out 2> err) || fail "one PC's run failed: $(cat "$work/one/err")"
cmp -s "$work/h/trace" "$work/one/trace" || fail "one PC's trace of the merged input differs"
for side in h j w; do
    grep -q " 0 datagrams refused" "$work/$side/err" || fail "datagrams refused: $(cat "$work/$side/err")"
done
grep -q " mouse " "$work/h/merged" || fail "the joiner's mouse is not in the game: $(cat "$work/h/merged")"
grep -q "^end " "$work/h/trace" || fail "the match did not end in the trace"
echo "nat: two homes behind $masquerade played one game by the code $code, watched from a third from frame $played"
