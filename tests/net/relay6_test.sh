#!/bin/sh
# The relay client against a private coturn reached over IPv6 alone: a network namespace this
# test makes, with the loopback and three addresses of one IPv6 network (the relay's, a peer's
# and a stranger's) and no IPv4 but the loopback's, runs the relay tests' IPv6 case. Needs root,
# ip and coturn; skipped (77) without them or without IPv6. Usage: relay6_test.sh NET_TESTS
set -eu
tests=$1
[ "$(id -u)" -eq 0 ] || { echo "relay6: not root: skipped"; exit 77; }
command -v ip >/dev/null 2>&1 || { echo "relay6: no ip: skipped"; exit 77; }
command -v turnserver >/dev/null 2>&1 || { echo "relay6: no coturn: skipped"; exit 77; }
[ -e /proc/net/if_inet6 ] || { echo "relay6: no IPv6 here: skipped"; exit 77; }

ns=wf6$$
cleanup() { ip netns del "$ns" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 129' HUP INT TERM
ip netns add "$ns" || { echo "relay6: cannot make a network namespace: skipped"; exit 77; }
ip -n "$ns" link set lo up
# Two ends of a cable in the namespace: the relay's address on one, the peer's and the
# stranger's on the other.
ip -n "$ns" link add wf6x type veth peer name wf6y
ip -n "$ns" addr add fd97:6::1/64 dev wf6x nodad
for a in fd97:6::2 fd97:6::3; do ip -n "$ns" addr add "$a/64" dev wf6y nodad; done
ip -n "$ns" link set wf6x up
ip -n "$ns" link set wf6y up
ip netns exec "$ns" env TEST_IPV6_ADDRESSES=fd97:6::1,fd97:6::2,fd97:6::3 "$tests" \
    --gtest_filter='Relay.OverIPv6*' > "${TMPDIR:-/tmp}/$ns.log" 2>&1 && code=0 || code=$?
# A case skipped there would hide a failure: it must have run and passed.
if [ "$code" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "${TMPDIR:-/tmp}/$ns.log" ||
    grep -q 'SKIPPED' "${TMPDIR:-/tmp}/$ns.log"; then
    cat "${TMPDIR:-/tmp}/$ns.log"
    rm -f "${TMPDIR:-/tmp}/$ns.log"
    echo "relay6: the relay over IPv6 failed" >&2
    exit 1
fi
rm -f "${TMPDIR:-/tmp}/$ns.log"
echo "relay6: the game and a peer talked through a relay reached over IPv6"
