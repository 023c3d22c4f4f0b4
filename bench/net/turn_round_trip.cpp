// The round trip a relay adds: datagrams of a game's size between two sockets on 127.0.0.1,
// straight and through a coturn relay (the socket that allocated sends through the relay, the
// other answers the relayed address). Usage: turn_round_trip SERVER_PORT SECRET
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "link.h"
#include "server.h"
#include "turn.h"

namespace {

constexpr int rounds = 2000;
// Nanoseconds in a millisecond, the unit of the receive timeouts.
constexpr std::int64_t ms = 1'000'000;

sockaddr_in6 loopback(int port)
{
    return net::ipv4(INADDR_LOOPBACK, port);
}

// Sorts the caller's samples in place and needs at least one. With 2000 samples the median is
// element 1000 and the 99th percentile element 1980.
void say(const char* what, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    std::printf("  %-24s median %7.1f us, 99th %7.1f us (%zu round trips)\n", what,
                us[us.size() / 2], us[us.size() * 99 / 100], us.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: turn_round_trip SERVER_PORT SECRET\n");
        return 2;
    }
    net::Socket game, peer;
    std::string line;
    if (!game.open(0, line) || !peer.open(0, line)) {
        std::fprintf(stderr, "turn_round_trip: %s\n", line.c_str());
        return 1;
    }
    const sockaddr_in6 server = loopback(std::atoi(argv[1]));
    net::turn::Credentials credentials;
    // The expiry passed is ten minutes from now, far enough ahead for the run.
    lobby::relay_credentials(argv[2], std::time(nullptr) + 600, "bench", credentials.username,
                             credentials.password);
    // The relay client works over the game socket itself, so both measurements start and end at
    // the same socket.
    net::turn::Client relay(game, server, credentials);
    // Stops at the first success. The result isn't kept, so the check below looks at the relayed
    // port to learn whether any try worked.
    for (int i = 0; i < 20 && !relay.allocate(line); ++i) {}
    // A TURN server drops a peer's datagrams until the client has a permission for its address, so
    // this must come before the relayed rounds.
    if (net::port_of(relay.relayed()) == 0 || !relay.permit(loopback(peer.port()), line)) {
        std::fprintf(stderr, "turn_round_trip: %s\n", line.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> datagram(120, 'x');
    std::vector<std::uint8_t> bytes, inner;
    std::size_t size = 0;
    sockaddr_in6 from{}, who{};
    std::vector<double> straight, relayed;
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t t0 = net::real_now_ns();
        game.send(loopback(peer.port()), datagram);
        // A round with no datagram within a second gives no sample, so the printed count can be
        // below 2000.
        if (!peer.receive(bytes, size, from, 1000 * ms)) continue;
        peer.send(from, bytes);
        if (!game.receive(bytes, size, from, 1000 * ms)) continue;
        straight.push_back(static_cast<double>(net::real_now_ns() - t0) / 1e3);
    }
    for (int i = 0; i < rounds; ++i) {
        const std::int64_t t0 = net::real_now_ns();
        relay.send(loopback(peer.port()), datagram);
        if (!peer.receive(bytes, size, from, 1000 * ms)) continue;
        // Here the sender is the relayed address, so the answer goes back through the relay too.
        peer.send(from, bytes);
        // The answer arrives in the relay's framing, and taking that off belongs to the time
        // measured.
        if (!game.receive(bytes, size, from, 1000 * ms) ||
            !relay.unwrap(bytes.data(), size, inner, who))
            continue;
        relayed.push_back(static_cast<double>(net::real_now_ns() - t0) / 1e3);
    }
    // Keeps empty lists away from the percentiles, which index into them.
    if (straight.empty() || relayed.empty()) {
        std::fprintf(stderr, "turn_round_trip: no round trip came back\n");
        return 1;
    }
    std::printf("the round trip a relay adds (coturn on 127.0.0.1, %zu-byte datagrams):\n",
                datagram.size());
    say("straight", straight);
    say("through the relay", relayed);
    return 0;
}
