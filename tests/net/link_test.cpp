// The connect of two machines, each side met by a socket of the test's that plays the other
// side honestly or not: the echoed time the joiner trusts, the challenge a greeter must echo
// before the host sends it more than it sent, the greeters the host refuses, forgets or turns
// away, and the answers to the joiner's own hellos that come after the connect.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cookie.h"
#include "link.h"
#include "relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t ms = 1'000'000;

const net::Digests ours{11, 22, 33};

sockaddr_in6 loopback(int port)
{
    return net::ipv4(INADDR_LOOPBACK, port);
}

struct Open : net::Socket {
    Open()
    {
        std::string why;
        if (!open(0, why)) ADD_FAILURE() << why;
    }
};

// One datagram of ours within `timeout_ms`, or false.
bool next(const net::Socket& s, net::Datagram& d, sockaddr_in6& from, int timeout_ms = 2000)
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

// A greeter's hello, its challenge echoed: the host's welcome, or false.
bool greet_echoing(const net::Socket& s, const sockaddr_in6& to, net::Datagram& welcome,
                   std::uint32_t seq = 1)
{
    net::Datagram h = hello(ours, seq), c;
    s.send(to, net::write(h));
    sockaddr_in6 from{};
    if (!next(s, c, from) || c.kind != net::Datagram::Kind::challenge) return false;
    h.cookie = c.cookie;
    s.send(to, net::write(h));
    return next(s, welcome, from) && welcome.kind == net::Datagram::Kind::welcome;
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
        sockaddr_in6 from{};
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
    const sockaddr_in6 to_host = loopback(h.socket.port());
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
    sockaddr_in6 from{};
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
    EXPECT_EQ(net::port_of(h.session.peer), joiner.port());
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
    const sockaddr_in6 to_host = loopback(h.socket.port());
    net::Datagram w;
    ASSERT_TRUE(greet_echoing(silent, to_host, w));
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
    EXPECT_EQ(net::port_of(h.session.peer), joiner.port());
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
    sockaddr_in6 from{};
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
    const sockaddr_in6 host_side = loopback(relay.port()), elsewhere = loopback(1);
    auto echo = [&](const net::Session& session, const sockaddr_in6& at,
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

TEST(Link, TheCookieIsTheStandardKeyedHashOfTheAddress)
{
    // The published vectors of SipHash-2-4 under the key 00 01 .. 0f.
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(net::keyed_hash(key, message.data(), 0), 0x726fdb47dd0e0e31ull);
    message.push_back(0);
    EXPECT_EQ(net::keyed_hash(key, message.data(), 1), 0x74f839c593dc67fdull);
    for (std::uint8_t i = 1; i < 8; ++i) message.push_back(i);
    EXPECT_EQ(net::keyed_hash(key, message.data(), 8), 0x93f5f5799a932462ull);

    // Each host its own key; each address and port its own word.
    const net::Cookies one, other;
    EXPECT_NE(one.of(loopback(4000)), other.of(loopback(4000)));
    EXPECT_NE(one.of(loopback(4000)), one.of(loopback(4001)));
    EXPECT_EQ(one.of(loopback(4000)), one.of(loopback(4000)));
}

TEST(Link, AHostSendsAGreeterNothingLargerThanItsHelloUntilItEchoesTheChallenge)
{
    Host h;
    h.session.table = std::string(net::max_table, 'T');
    Open greeter;
    const sockaddr_in6 to_host = loopback(h.socket.port());
    // Hellos as a forger would send them from someone else's address: a first one, and ones
    // with made-up cookies. Each is answered by a challenge alone, never larger.
    const std::vector<std::uint64_t> tries = {0, 1, 0x0123456789abcdefull};
    std::uint64_t cookie = 0;
    for (std::size_t i = 0; i < tries.size(); ++i) {
        net::Datagram hi = hello(ours, static_cast<std::uint32_t>(i + 1));
        hi.cookie = tries[i];
        const std::vector<std::uint8_t> sent = net::write(hi);
        greeter.send(to_host, sent);
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        sockaddr_in6 from{};
        ASSERT_TRUE(greeter.receive(bytes, size, from, 2000 * ms));
        EXPECT_LE(size, sent.size());
        net::Datagram c;
        std::string why;
        ASSERT_TRUE(net::read(bytes.data(), size, c, why)) << why;
        ASSERT_EQ(c.kind, net::Datagram::Kind::challenge);
        EXPECT_EQ(c.seq, hi.seq);
        EXPECT_EQ(c.sent_us, hi.sent_us);
        EXPECT_NE(c.cookie, 0u);
        if (i > 0) {
            EXPECT_EQ(c.cookie, cookie);  // the same word for the same address
        }
        cookie = c.cookie;
    }
    // A refusal of another build is no larger than its hello either.
    const std::vector<std::uint8_t> other_build = net::write(hello({99, 22, 33}));
    greeter.send(to_host, other_build);
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    sockaddr_in6 from{};
    ASSERT_TRUE(greeter.receive(bytes, size, from, 2000 * ms));
    EXPECT_LE(size, other_build.size());

    // Echoed from the address it was made for, the cookie brings the game's start.
    net::Datagram echoed = hello(ours, 9);
    echoed.cookie = cookie;
    greeter.send(to_host, net::write(echoed));
    net::Datagram w;
    ASSERT_TRUE(next(greeter, w, from));
    ASSERT_EQ(w.kind, net::Datagram::Kind::welcome);
    EXPECT_EQ(w.verdict, net::Verdict::welcome);
    EXPECT_EQ(w.table, *h.session.table);
    // From another address it is worth nothing there.
    Open elsewhere;
    elsewhere.send(to_host, net::write(echoed));
    net::Datagram c;
    ASSERT_TRUE(next(elsewhere, c, from));
    EXPECT_EQ(c.kind, net::Datagram::Kind::challenge);
    EXPECT_NE(c.cookie, cookie);

    // The joiner of the game does all of this by itself.
    Open joiner;
    net::Session s;
    std::string line;
    ASSERT_TRUE(net::join_game(joiner, "127.0.0.1", h.socket.port(), ours, s, line)) << line;
    EXPECT_EQ(s.table, *h.session.table);
    joiner.send(to_host, net::write(first_input(s)));
    h.thread.join();
    EXPECT_EQ(h.session.id, s.id);
    // The two made-up cookies and the one from another address; the other build.
    EXPECT_EQ(h.session.dropped, 4u);
}

TEST(Link, OfTwoJoinersTheOneTheHostDidNotTakeIsToldAtOnce)
{
    Host h;
    const sockaddr_in6 to_host = loopback(h.socket.port());
    // The loser is welcomed first, then the winner joins and starts.
    Open loser;
    net::Datagram w;
    ASSERT_TRUE(greet_echoing(loser, to_host, w, 3));
    Open winner;
    net::Session s;
    std::string line;
    ASSERT_TRUE(net::join_game(winner, "127.0.0.1", h.socket.port(), ours, s, line)) << line;
    winner.send(to_host, net::write(first_input(s)));
    h.thread.join();
    ASSERT_EQ(net::port_of(h.session.peer), winner.port());

    // The loser hears it as the answer to its last hello, in its session: in its game it turns
    // it away; a stranger's word like it, or one of another session, does not.
    net::Session lost;
    lost.peer = to_host;
    lost.id = w.session;
    lost.hellos = 3;
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    sockaddr_in6 from{};
    ASSERT_TRUE(loser.receive(bytes, size, from, 2000 * ms));
    net::Datagram busy;
    std::string why;
    ASSERT_TRUE(net::read(bytes.data(), size, busy, why)) << why;
    EXPECT_EQ(busy.verdict, net::Verdict::busy);
    EXPECT_EQ(busy.seq, 3u);
    EXPECT_EQ(net::late_connect(loser, lost, from, bytes.data(), size), net::Late::turned_away);
    // (From elsewhere it goes on to the game, which refuses what is not the other machine's.)
    EXPECT_EQ(net::late_connect(loser, lost, loopback(1), bytes.data(), size), net::Late::game);
    net::Session another = lost;
    another.id = w.session + 1;
    EXPECT_NE(net::late_connect(loser, another, from, bytes.data(), size), net::Late::turned_away);

    // While the host plays, what the loser and a late comer send is refused and answered: the
    // loser's input in its session and a late joiner's hello, each no larger than what came.
    ASSERT_EQ(h.session.turned_away.size(), 1u);
    std::atomic<bool> done{false};
    std::thread playing([&] {
        while (!done) {
            if (!h.socket.receive(bytes, size, from, 20 * ms)) continue;
            if (net::late_connect(h.socket, h.session, from, bytes.data(), size) ==
                net::Late::refused)
                ++h.session.dropped;
        }
    });
    net::Session loser_game = lost;
    loser_game.delay = 3;
    const std::vector<std::uint8_t> input = net::write(first_input(loser_game));
    loser.send(to_host, input);
    net::Datagram told;
    ASSERT_TRUE(next(loser, told, from));
    EXPECT_EQ(told.verdict, net::Verdict::busy);
    EXPECT_EQ(told.session, w.session);
    EXPECT_LE(net::write(told).size(), input.size());

    Open late;
    net::Session late_session;
    const auto started = Clock::now();
    EXPECT_FALSE(net::join_game(late, "127.0.0.1", h.socket.port(), ours, late_session, line));
    EXPECT_NE(line.find("is playing with another machine already"), std::string::npos) << line;
    // Told, not left to give up: well within the connect's own limit of 10 s.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    done = true;
    playing.join();
    EXPECT_GE(h.session.dropped, 2u);
}

TEST(Link, AJoinerTheHostWelcomedAndThenTurnedAwaySaysAnotherJoinedFirst)
{
    // A host that welcomes the first hello and answers the next that it is busy.
    Open host;
    std::thread answering([&] {
        net::Datagram d;
        sockaddr_in6 from{};
        for (int answered = 0; answered < 2 && next(host, d, from);) {
            if (d.kind != net::Datagram::Kind::hello) continue;
            net::Datagram w;
            w.kind = net::Datagram::Kind::welcome;
            w.session = 55;
            w.seq = d.seq;
            w.sent_us = d.sent_us;
            w.verdict = answered++ == 0 ? net::Verdict::welcome : net::Verdict::busy;
            host.send(from, net::write(w));
        }
    });
    Open joiner;
    net::Session s;
    std::string line;
    EXPECT_FALSE(net::join_game(joiner, "127.0.0.1", host.port(), ours, s, line));
    answering.join();
    EXPECT_EQ(line, net::joined_first);
}

}  // namespace
