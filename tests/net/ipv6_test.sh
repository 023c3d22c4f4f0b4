#!/bin/sh
# Two machines on an IPv6 network alone, each in a network namespace this test makes, joined by
# a cable with no IPv4 on it: the joiner gives the host's IPv6 address, and the two play one
# game in step. Needs root and ip; skipped (77) without them or without IPv6.
set -eu
game=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "ipv6: not root: skipped"; exit 77; }
command -v ip >/dev/null 2>&1 || { echo "ipv6: no ip: skipped"; exit 77; }
[ -e /proc/net/if_inet6 ] || { echo "ipv6: no IPv6 here: skipped"; exit 77; }

s=rk6$$
a=${s}a b=${s}b
work=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    for n in $a $b; do ip netns del "$n" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM
fail() { echo "ipv6: $*" >&2; exit 1; }

for n in $a $b; do
    ip netns add "$n" || { echo "ipv6: cannot make a network namespace: skipped"; exit 77; }
    ip -n "$n" link set lo up
done
ip link add "${s}x" type veth peer name "${s}y"
ip link set "${s}x" netns "$a"
ip link set "${s}y" netns "$b"
ip -n "$a" addr add fd97::1/64 dev "${s}x" nodad
ip -n "$b" addr add fd97::2/64 dev "${s}y" nodad
ip -n "$a" link set "${s}x" up
ip -n "$b" link set "${s}y" up

for side in h j; do
    mkdir -p "$work/$side/rt"
    chmod 700 "$work/$side/rt"
    cp "$game"/*.qbm "$work/$side/"
done
# Both in the menu a moment, the joiner's Down there; the host's Esc ends the game on both.
printf '2500 key 1 down\n2540 key 1 up\n' > "$work/h/script"
printf '2000 key 80 down\n2040 key 80 up\n' > "$work/j/script"
run_in() {  # DIR NS SETTING: the game in DIR, in the namespace NS
    cd "$work/$1" && exec ip netns exec "$2" env -i PATH="$PATH" XDG_RUNTIME_DIR="$work/$1/rt" \
        XDG_CONFIG_HOME=/nonexistent RUCKON_HOST=headless RUCKON_CLOCK=12:00:00 \
        RUCKON_SCRIPT=script RUCKON_NET_SCRIPT=merged "$3" "$game/ruckon" Rk97
}
(run_in h "$a" RUCKON_NET_HOST=9797 > "$work/h/out" 2> "$work/h/err") &
host=$!
pids="$pids $host"
sleep 0.3
joined=0
(run_in j "$b" "RUCKON_NET_JOIN=[fd97::1]:9797" > "$work/j/out" 2> "$work/j/err") &
joiner=$!
pids="$pids $joiner"
wait "$joiner" || joined=$?
[ "$joined" -eq 0 ] || kill "$host" 2>/dev/null || true
hosted=0
wait "$host" || hosted=$?
[ "$joined" -eq 0 ] || fail "the joiner ended with $joined: $(cat "$work/j/err")"
[ "$hosted" -eq 0 ] || fail "the host ended with $hosted: $(cat "$work/h/err")"
grep -q "joined \[fd97::1\]:9797" "$work/j/err" || fail "the joiner did not say the host's IPv6 address: $(cat "$work/j/err")"
grep -q "\[fd97::2\]:[0-9]* joined" "$work/h/err" || fail "the host did not say the joiner's IPv6 address: $(cat "$work/h/err")"
cmp -s "$work/h/merged" "$work/j/merged" || fail "the two machines played different input"
grep -q "key 80 down" "$work/h/merged" || fail "the joiner's key is not in the game"
for side in h j; do
    grep -q " 0 datagrams refused" "$work/$side/err" || fail "datagrams refused: $(cat "$work/$side/err")"
done
echo "ipv6: two machines played one game over IPv6 alone"
