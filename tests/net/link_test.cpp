// The connect of two machines, each side met by a socket of the test's that plays the other
// side honestly or not: the echoed time the joiner trusts, the greeters the host refuses or
// forgets, and the answers to the joiner's own hellos that come after the connect.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link.h"
#include "relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t ms = 1'000'000;

const net::Digests ours{11, 22, 33};

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

struct Open : net::Socket {
    Open()
    {
        std::string why;
        if (!open(0, why)) ADD_FAILURE() << why;
    }
};

// One datagram of ours within `timeout_ms`, or false.
bool next(const net::Socket& s, net::Datagram& d, sockaddr_in& from, int timeout_ms = 2000)
{
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    std::string why;
    return s.receive(bytes, size, from, timeout_ms * ms) && net::read(bytes.data(), size, d, why);
}

net::Datagram hello(const net::Digests& digests, std::uint32_t seq = 1)
{
    net::Datagram h;
    h.kind = net::Datagram::Kind::hello;
    h.seq = seq;
    h.sent_us = 5;
    h.digests = digests;
    return h;
}

// The first input a joiner sends, which starts the host's game.
net::Datagram first_input(const net::Session& s)
{
    net::Datagram d;
    d.kind = net::Datagram::Kind::input;
    d.session = s.id;
    d.delay = s.delay;
    d.first_frame = 1;
    d.frames = {{}};
    return d;
}

// A host waiting in a thread of its own, saying what it refuses.
struct Host {
    Open socket;
    net::Session session;
    std::vector<std::string> told;
    std::thread thread;

    Host()
    {
        session.table = std::string("the hall of fame");
        thread = std::thread([this] {
            net::ConnectHooks hooks;
            hooks.told = [this](const std::string& line) { told.push_back(line); };
            net::host_game(socket, ours, session, hooks);
        });
    }
    ~Host()
    {
        if (thread.joinable()) thread.join();
    }
};

TEST(Link, TheJoinerRefusesAnEchoedTimeOutsideTheWaitItMeasured)
{
    // Every hello is answered three times with a time it was not sent at, then honestly.
    Open host;
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        net::Datagram d;
        sockaddr_in from{};
        while (!stop) {
            if (!next(host, d, from, 50) || d.kind != net::Datagram::Kind::hello) continue;
            net::Datagram w;
            w.kind = net::Datagram::Kind::welcome;
            w.session = 77;
            w.seq = d.seq;
            for (std::uint64_t echo : {std::uint64_t{1}, std::uint64_t{d.sent_us + 10'000'000'000},
                                       d.sent_us - 1, d.sent_us}) {
                w.sent_us = echo;
                host.send(from, net::write(w));
            }
        }
    });
    Open joiner;
    net::Session s;
    std::string line;
    const auto started = Clock::now();
    const bool joined = net::join_game(joiner, "127.0.0.1", host.port(), ours, s, line);
    const auto took_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    stop = true;
    answering.join();
    ASSERT_TRUE(joined) << line;
    EXPECT_EQ(s.id, 77u);
    // The round trip is one the joiner waited through, and the delay follows from it.
    EXPECT_GE(s.round_trip_ms, 0);
    EXPECT_LE(s.round_trip_ms, took_ms);
    EXPECT_EQ(s.delay, net::delay_for_round_trip(s.round_trip_ms));
    // Five hellos answered, each after three false echoes.
    EXPECT_GE(s.dropped, 15u);
}

TEST(Link, AHostRefusesAWrongOrForeignGreeterCountsItAndGoesOnWaitingForItsJoiner)
{
    Host h;
    Open stranger;
    const sockaddr_in to_host = loopback(h.socket.port());
    // Another build (twice: said once), other settings, bytes not ours, and an input of a
    // session the host never gave.
    stranger.send(to_host, net::write(hello({99, 22, 33})));
    stranger.send(to_host, net::write(hello({99, 22, 33}, 2)));
    stranger.send(to_host, net::write(hello({11, 98, 33})));
    stranger.send(to_host, {'R', 'K', '9', '7', 1});
    net::Datagram foreign = first_input(net::Session{});
    foreign.session = 1234;
    foreign.delay = 3;
    stranger.send(to_host, net::write(foreign));
    std::vector<net::Verdict> verdicts;
    net::Datagram d;
    sockaddr_in from{};
    while (verdicts.size() < 3 && next(stranger, d, from)) {
        EXPECT_EQ(d.kind, net::Datagram::Kind::welcome);
        // A refusal carries nothing of the game's.
        EXPECT_FALSE(d.has_table);
        EXPECT_EQ(d.session, 0u);
        verdicts.push_back(d.verdict);
    }
    EXPECT_EQ(verdicts,
              (std::vector{net::Verdict::build, net::Verdict::build, net::Verdict::settings}));

    // Then its joiner comes, and is the one it plays with.
    Open joiner;
    net::Session s;
    std::string line;
    ASSERT_TRUE(net::join_game(joiner, "127.0.0.1", h.socket.port(), ours, s, line)) << line;
    EXPECT_EQ(s.table, std::string("the hall of fame"));
    s.delay = 4;
    joiner.send(to_host, net::write(first_input(s)));
    h.thread.join();
    EXPECT_EQ(ntohs(h.session.peer.sin_port), joiner.port());
    EXPECT_EQ(h.session.id, s.id);
    EXPECT_EQ(h.session.delay, 4);
    EXPECT_EQ(h.session.dropped, 5u);
    ASSERT_EQ(h.told.size(), 2u);
    EXPECT_NE(h.told[0].find("runs another build of the game: refused"), std::string::npos)
        << h.told[0];
    EXPECT_NE(h.told[1].find("has other settings"), std::string::npos) << h.told[1];
}

TEST(Link, AGreeterThatGoesSilentHoldsTheHostForNoOne)
{
    Host h;
    Open silent;
    const sockaddr_in to_host = loopback(h.socket.port());
    silent.send(to_host, net::write(hello(ours)));
    net::Datagram w;
    sockaddr_in from{};
    ASSERT_TRUE(next(silent, w, from));
    ASSERT_EQ(w.verdict, net::Verdict::welcome);

    Open joiner;
    net::Session s;
    std::string line;
    ASSERT_TRUE(net::join_game(joiner, "127.0.0.1", h.socket.port(), ours, s, line)) << line;
    EXPECT_NE(s.id, w.session);
    // The silent one's session from the joiner's address is not the joiner's.
    net::Session wrong = s;
    wrong.id = w.session;
    joiner.send(to_host, net::write(first_input(wrong)));
    joiner.send(to_host, net::write(first_input(s)));
    h.thread.join();
    EXPECT_EQ(ntohs(h.session.peer.sin_port), joiner.port());
    EXPECT_EQ(h.session.id, s.id);
    EXPECT_EQ(h.session.dropped, 1u);
}

TEST(Link, AnswersToTheJoinersOwnHellosAfterTheConnectAreNeitherTakenNorRefused)
{
    Host h;
    net_tests::RelayOptions slow;
    slow.loss = 0;
    net_tests::Relay relay(h.socket.port(), slow);
    Open joiner;
    net::Session s;
    std::string line;
    // With 80 ms of round trip the joiner greets again before it is answered.
    ASSERT_TRUE(net::join_game(joiner, "127.0.0.1", relay.port(), ours, s, line)) << line;
    EXPECT_EQ(s.dropped, 0u);
    EXPECT_GT(s.hellos, 5u);
    joiner.send(loopback(relay.port()), net::write(first_input(s)));
    h.thread.join();
    EXPECT_EQ(h.session.dropped, 0u);

    // Each way, what comes late.
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    sockaddr_in from{};
    int late = 0;
    while (joiner.receive(bytes, size, from, 300 * ms)) {
        EXPECT_TRUE(net::connect_echo(s, from, bytes.data(), size));
        ++late;
    }
    EXPECT_GT(late, 0);
    // On the host, a hello the joiner sent again, or its input.
    while (h.socket.receive(bytes, size, from, 100 * ms)) {
        net::Datagram d;
        std::string why;
        EXPECT_TRUE(net::connect_echo(h.session, from, bytes.data(), size) ||
                    (net::read(bytes.data(), size, d, why) &&
                     d.kind == net::Datagram::Kind::input && d.session == s.id));
    }

    // What is one and what is not, on the joiner.
    const sockaddr_in host_side = loopback(relay.port()), elsewhere = loopback(1);
    auto echo = [&](const net::Session& session, const sockaddr_in& at,
                    const std::vector<std::uint8_t>& b) {
        return net::connect_echo(session, at, b.data(), b.size());
    };
    net::Datagram welcome;
    welcome.kind = net::Datagram::Kind::welcome;
    welcome.session = s.id;
    welcome.seq = s.hellos;
    EXPECT_TRUE(echo(s, host_side, net::write(welcome)));
    EXPECT_FALSE(echo(s, elsewhere, net::write(welcome)));
    welcome.seq = s.hellos + 1;  // to a hello never sent
    EXPECT_FALSE(echo(s, host_side, net::write(welcome)));
    welcome.seq = 1;
    welcome.session = s.id + 1;  // of another session
    EXPECT_FALSE(echo(s, host_side, net::write(welcome)));
    // The game's own input is the game's.
    EXPECT_FALSE(echo(s, host_side, net::write(first_input(s))));
    // An empty datagram from the other opened a router; from anyone else it is nothing of ours.
    EXPECT_TRUE(echo(s, host_side, {}));
    EXPECT_FALSE(echo(s, elsewhere, {}));
    EXPECT_FALSE(echo(s, elsewhere, {'x'}));
    // With a lobby, whatever it sends.
    net::Session by_code = s;
    by_code.lobby = elsewhere;
    EXPECT_TRUE(echo(by_code, elsewhere, {'x'}));
}

}  // namespace
