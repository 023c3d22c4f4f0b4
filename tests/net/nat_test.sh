#!/bin/sh
# Two homes, each a machine behind a router of its own that masquerades (nftables) onto a
# "public" network where the lobby runs, all in network namespaces this test makes: the host
# in one home shows a code, the joiner in the other gives it, and the two play one game in step
# through both routers, each having reached the other's router by its public address. With MODE
# `random` the routers give a new port for every destination (masquerade random,fully-random),
# where no direct path exists: the lobby names a relay (coturn, on the public side, sharing a
# secret with the lobby) and the game goes through it. MODE `random6` is `random` on IPv6 alone
# (the routers masquerade IPv6, the relay is reached and relays on IPv6). With DELAY (as 50+10: milliseconds, and
# how far each datagram's may differ from it), each router's cable to the public side is a vde
# cable, two vde switches with a tap in each namespace joined by a wirefilter that holds every
# frame that long each way, so that the two machines meet and play a round trip of about four
# times DELAY apart. In all, the two traces are one PC's run of the merged input. Needs root, ip
# and nft (and coturn for `random`, vde2 and /dev/net/tun for a DELAY); skipped (77) without
# them. A watcher in a third home behind plain masquerade comes when the game has run for
# seconds, finds the host by the code (through the relay in `random`), and runs the same game.
# Usage: nat_test.sh GAME_DIR LOBBY [plain|random|random6] [DELAY]
set -eu
game=$(cd "$1" && pwd)
lobby=$2
mode=${3:-plain}
delay=${4:-}
[ "$(id -u)" -eq 0 ] || { echo "nat: not root: skipped"; exit 77; }
command -v ip >/dev/null 2>&1 && command -v nft >/dev/null 2>&1 ||
    { echo "nat: no ip or nft: skipped"; exit 77; }
[ "$mode" = plain ] || command -v turnserver >/dev/null 2>&1 ||
    { echo "nat: no coturn: skipped"; exit 77; }
[ -z "$delay" ] || { command -v vde_switch >/dev/null 2>&1 && command -v wirefilter >/dev/null 2>&1; } ||
    { echo "nat: no vde2: skipped"; exit 77; }
[ -z "$delay" ] || [ -c /dev/net/tun ] || { echo "nat: no /dev/net/tun: skipped"; exit 77; }
masquerade=masquerade
[ "$mode" = plain ] || masquerade="masquerade random,fully-random"
# The networks' addresses: public NET is 1 or 2, a home's 11 or 12.
family=ip
at() { if [ "$1" -lt 10 ]; then echo "10.0.$1.$2"; else echo "192.168.$(($1 - 10)).$2"; fi; }
shown() { echo "$1"; }  # an address as the game writes it
if [ "$mode" = random6 ]; then
    [ -e /proc/net/if_inet6 ] || { echo "nat: no IPv6 here: skipped"; exit 77; }
    family=ip6
    at() { echo "fd97:$1::$2"; }
    shown() { echo "[$1]"; }
fi

# Names of this run's own, so that runs side by side do not meet.
s=rk$$
[ -z "$delay" ] || s=wf$$
pub=${s}pub r1=${s}r1 r2=${s}r2 h1=${s}h1 h2=${s}h2 r3=${s}r3 h3=${s}h3
work=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    # The vde switches and wirefilters, by the pids they wrote.
    daemons=""
    for f in "$work"/*.pid; do [ -s "$f" ] && daemons="$daemons $(cat "$f")"; done
    for p in $daemons; do kill "$p" 2>/dev/null || true; done
    # Not this shell's children: each is gone once it is a zombie or no process at all.
    for p in $daemons; do
        for _ in $(seq 20); do
            [ -r "/proc/$p/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$p/stat" || break
            sleep 0.1
        done
    done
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
# ADDRESS in its network, on DEVICE in NS.
address() {
    if [ "$family" = ip ]; then
        ip -n "$1" addr add "$3/24" dev "$2"
    else
        ip -n "$1" addr add "$3/64" dev "$2" nodad
    fi
}
# A cable from NS1 (ADDRESS1) to NS2 (ADDRESS2), in one network.
k=0
cable() {
    k=$((k + 1))
    ip link add "${s}x$k" type veth peer name "${s}y$k"
    ip link set "${s}x$k" netns "$1"
    ip link set "${s}y$k" netns "$3"
    address "$1" "${s}x$k" "$2"
    address "$3" "${s}y$k" "$4"
    ip -n "$1" link set "${s}x$k" up
    ip -n "$3" link set "${s}y$k" up
}
# The same cable through vde: a switch in each namespace with its tap there, the two switches
# joined by a wirefilter that delays each frame by $delay each way.
vde_cable() {
    k=$((k + 1))
    for end in "x $1 $2" "y $3 $4"; do
        set -- $end
        ip netns exec "$2" vde_switch --sock "$work/vde$k$1" --tap "${s}$1$k" --daemon \
            --pidfile "$work/vde$k$1.pid" > /dev/null 2>&1 || fail "vde_switch did not start"
        for _ in $(seq 50); do
            [ -s "$work/vde$k$1.pid" ] && ip -n "$2" link show "${s}$1$k" > /dev/null 2>&1 && break
            sleep 0.1
        done
        address "$2" "${s}$1$k" "$3"
        ip -n "$2" link set "${s}$1$k" up
    done
    wirefilter -v "$work/vde${k}x:$work/vde${k}y" -d "$delay" --daemon \
        --pidfile "$work/wire$k.pid" > /dev/null 2>&1 || fail "wirefilter did not start"
}
# The public network: the lobby's machine, which also carries the routers' datagrams.
public_cable=cable
[ -z "$delay" ] || public_cable=vde_cable
$public_cable "$pub" "$(at 1 1)" "$r1" "$(at 1 2)"
$public_cable "$pub" "$(at 2 1)" "$r2" "$(at 2 2)"
$public_cable "$pub" "$(at 3 1)" "$r3" "$(at 3 2)"
# Each home: a machine and its router, which masquerades what goes out to the public side and,
# as home routers do, drops what comes in from there unasked.
cable "$r1" "$(at 11 1)" "$h1" "$(at 11 2)"
cable "$r2" "$(at 12 1)" "$h2" "$(at 12 2)"
cable "$r3" "$(at 13 1)" "$h3" "$(at 13 2)"
for n in $pub $r1 $r2 $r3; do
    if [ "$family" = ip ]; then
        ip netns exec "$n" sysctl -qw net.ipv4.ip_forward=1
    else
        ip netns exec "$n" sysctl -qw net.ipv6.conf.all.forwarding=1
    fi
done
route() { ip -n "$1" -f "$([ "$family" = ip ] && echo inet || echo inet6)" route add default via "$2"; }
route "$r1" "$(at 1 1)"
route "$r2" "$(at 2 1)"
route "$r3" "$(at 3 1)"
route "$h1" "$(at 11 1)"
route "$h2" "$(at 12 1)"
route "$h3" "$(at 13 1)"
# The watcher's router masquerades plainly in every mode.
for r in "$r1 ${s}y1 $masquerade" "$r2 ${s}y2 $masquerade" "$r3 ${s}y3 masquerade"; do
    set -- $r
    ns=$1 dev=$2
    shift 2
    ip netns exec "$ns" nft -f - <<EOF
table $family home {
    chain out { type nat hook postrouting priority srcnat; oifname "$dev" $*; }
    chain in { type filter hook input priority filter; iifname "$dev" ct state new drop; }
}
EOF
done

relay_options=""
if [ "$mode" != plain ]; then
    # The relay's secret, shared by coturn and the lobby alone.
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/secret"
    mkdir "$work/turn"
    ip netns exec "$pub" turnserver -n --listening-ip="$(at 1 1)" --listening-port=3478 \
        --relay-ip="$(at 1 1)" --min-port=49152 --max-port=49300 --use-auth-secret \
        --static-auth-secret="$(cat "$work/secret")" --realm=ruckon.test --no-tls --no-dtls \
        --no-cli --log-file="$work/turn/log" --pidfile="$work/turn/pid" \
        --userdb="$work/turn/db" > /dev/null 2>&1 &
    pids="$pids $!"
    relay_options="--relay $(shown "$(at 1 1)"):3478 --relay-secret-file $work/secret"
fi
ip netns exec "$pub" "$lobby" --port 9798 $relay_options 2> "$work/lobby.err" &
pids="$pids $!"

machine() {  # DIR: a game folder of its own
    mkdir -p "$work/$1/rt"
    chmod 700 "$work/$1/rt"
    cp "$game"/*.qbm "$work/$1/"
    # There before the machine starts, so that a look at it finds it empty rather than missing.
    : > "$work/$1/err"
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
(run_in h "$h1" RUCKON_NET_HOST=code RUCKON_LOBBY="$(shown "$(at 1 1)")" > "$work/h/out" 2> "$work/h/err") &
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
(run_in j "$h2" RUCKON_NET_JOIN="$code" RUCKON_LOBBY="$(shown "$(at 2 1)")" > "$work/j/out" 2> "$work/j/err") &
joiner=$!
pids="$pids $joiner"
# The watcher comes once the game has run for a few seconds.
for _ in $(seq 100); do
    grep -q "joined" "$work/j/err" && break
    sleep 0.1
done
sleep 4
: > "$work/w/script"
(run_in w "$h3" RUCKON_NET_WATCH="$code" RUCKON_LOBBY="$(shown "$(at 3 1)")" > "$work/w/out" 2> "$work/w/err") &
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
    grep -qF "joined $(shown "$(at 1 2)"):" "$work/j/err" || fail "the joiner did not reach the host's router: $(cat "$work/j/err")"
    grep -qF "watching the game of $(shown "$(at 1 2)"):" "$work/w/err" || fail "the watcher did not reach the host's router: $(cat "$work/w/err")"
else
    # The joiner reached the host's address on the relay.
    grep -qF "joined $(shown "$(at 1 1)"):" "$work/j/err" || fail "the joiner did not come through the relay: $(cat "$work/j/err")"
    grep -qF "watching the game of $(shown "$(at 1 1)"):" "$work/w/err" || fail "the watcher did not come through the relay: $(cat "$work/w/err")"
fi
if [ -n "$delay" ]; then
    # The round trip the joiner measured went through the four delays.
    base=${delay%%+*} spread=0
    case $delay in *+*) spread=${delay#*+} spread=${spread%[UN]} ;; esac
    trip=$(sed -n 's/.*; round trip \([0-9]*\) ms.*/\1/p' "$work/j/err")
    [ -n "$trip" ] && [ "$trip" -ge $((4 * (base - spread))) ] ||
        fail "the round trip is not the cables' delay: $(cat "$work/j/err")"
fi
grep -F "$(shown "$(at 2 2)"):" "$work/h/err" | grep -q "^ruckon: [^ ]* joined" || fail "the host did not hear the joiner's router: $(cat "$work/h/err")"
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
echo "nat: two homes behind $masquerade${delay:+, $delay ms each way to the public side,} played one game by the code $code, watched from a third from frame $played"
