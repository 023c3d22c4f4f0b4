// The host's answers to watchers: nothing larger than what came before the host's word is
// echoed, the sure frames from the first on once it is, again when lost, a bounded number of
// watchers, the silent forgotten; and the log the frames are kept in.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "watchers.h"

namespace {

using net::Datagram;
using net::Event;
using net::FrameInput;
constexpr std::int64_t ms = 1'000'000;

const net::Digests ours{11, 22, 33};

struct Sent {
    sockaddr_in6 to;
    std::vector<std::uint8_t> bytes;
};

struct Host {
    std::vector<Sent> sent;
    std::size_t received = 0;  // the bytes of every watch datagram taken
    net::Watchers watchers{ours, 1234, std::string("ANNA     \r\n0050000\r\n"),
                           [this](const sockaddr_in6& to, const std::vector<std::uint8_t>& b) {
                               sent.push_back({to, b});
                           }};
    // A watch datagram from `from`, and the host's answers to it.
    std::vector<Datagram> watch(const sockaddr_in6& from, std::uint64_t cookie,
                                std::uint32_t through, std::int64_t now_ns,
                                const net::Digests& digests = ours)
    {
        Datagram w;
        w.kind = Datagram::Kind::watch;
        w.seq = 1;
        w.sent_us = 99;
        w.cookie = cookie;
        w.digests = digests;
        w.through = through;
        const std::vector<std::uint8_t> bytes = net::write(w);
        Datagram d;
        std::string why;
        EXPECT_TRUE(net::read(bytes.data(), bytes.size(), d, why)) << why;
        const std::size_t before = sent.size();
        EXPECT_TRUE(watchers.take(d, bytes.size(), from, now_ns));
        received += bytes.size();
        return answers(before);
    }
    // The answers from `before` on, each checked well formed.
    std::vector<Datagram> answers(std::size_t before)
    {
        std::vector<Datagram> out;
        for (std::size_t i = before; i < sent.size(); ++i) {
            Datagram d;
            std::string why;
            EXPECT_TRUE(net::read(sent[i].bytes.data(), sent[i].bytes.size(), d, why)) << why;
            EXPECT_LE(sent[i].bytes.size(), net::max_datagram);
            out.push_back(d);
        }
        return out;
    }
};

// Frame f of the game: a key every seventh frame of the host's, the mouse every fifth of the
// joiner's.
std::pair<FrameInput, FrameInput> frame(std::uint32_t f)
{
    FrameInput host, joiner;
    if (f % 7 == 0) host.push_back({Event::Kind::press, static_cast<std::int16_t>(f % 100 + 1), 0});
    if (f % 5 == 0) joiner.push_back({Event::Kind::place, 320, static_cast<std::int16_t>(f % 200)});
    return {host, joiner};
}

void play(Host& h, std::uint32_t frames)
{
    for (std::uint32_t f = h.watchers.log().frames() + 1; f <= frames; ++f) {
        const auto [host, joiner] = frame(f);
        h.watchers.sure(host, joiner);
    }
}

// The frames of a watcher that took every stream it was sent, in order.
struct Taken {
    net::Watched watched;
    void take(const std::vector<Datagram>& ds)
    {
        for (const Datagram& d : ds) watched.take(d, 0);
    }
};

TEST(Watchers, BeforeTheWordIsEchoedEveryAnswerIsOneNoLargerThanItsWatchAndNoFrame)
{
    Host h;
    play(h, 2000);
    const sockaddr_in6 a = net::ipv4(INADDR_LOOPBACK, 5000);
    // A first watch, a made-up word, and another address's word: a challenge each.
    const std::vector<Datagram> first = h.watch(a, 0, 0, 0);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].kind, Datagram::Kind::challenge);
    const std::uint64_t word = first[0].cookie;
    EXPECT_NE(word, 0u);
    EXPECT_EQ(first[0].seq, 1u);
    EXPECT_EQ(first[0].sent_us, 99u);
    const sockaddr_in6 b = net::ipv4(INADDR_LOOPBACK, 5001);
    for (auto [from, cookie] : {std::pair{a, word + 1}, std::pair{b, word}, std::pair{a, 0ul}}) {
        const std::vector<Datagram> got = h.watch(from, cookie, 1000, 0);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, Datagram::Kind::challenge);
    }
    // Other digests: refused, saying which, no larger either.
    const std::vector<Datagram> other = h.watch(a, word, 0, 0, {11, 23, 33});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].kind, Datagram::Kind::welcome);
    EXPECT_EQ(other[0].verdict, net::Verdict::settings);
    // None of them is a watcher: nothing more is sent, however long.
    const std::size_t before = h.sent.size();
    h.watchers.send_due(ms);
    h.watchers.ended(2 * ms);
    EXPECT_EQ(h.sent.size(), before);
    EXPECT_EQ(h.watchers.count(), 0u);
    // One answer a watch datagram, none larger than it.
    std::size_t sent_bytes = 0;
    for (const Sent& s : h.sent) {
        EXPECT_LE(s.bytes.size(), h.received / h.sent.size());
        sent_bytes += s.bytes.size();
    }
    EXPECT_EQ(h.sent.size(), 5u);
    EXPECT_LE(sent_bytes, h.received);
}

TEST(Watchers, AWatcherThatEchoesGetsEverySureFrameFromTheFirstAndWhatItLostAgain)
{
    Host h;
    play(h, 1500);
    const sockaddr_in6 a = net::ipv4(INADDR_LOOPBACK, 5000);
    const std::uint64_t word = h.watch(a, 0, 0, 0)[0].cookie;
    std::size_t before = h.sent.size();
    std::vector<Datagram> got = h.watch(a, word, 0, 0);
    got = h.answers(before);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].kind, Datagram::Kind::stream);
    EXPECT_TRUE(got[0].has_start);
    EXPECT_EQ(got[0].clock_ms, 1234u);
    EXPECT_EQ(got[0].table, "ANNA     \r\n0050000\r\n");
    EXPECT_EQ(got[0].first_frame, 1u);
    // The first datagram is lost: those after it are of no use, and nothing is said back.
    Taken lost;
    lost.take(std::vector<Datagram>(got.begin() + 1, got.end()));
    EXPECT_EQ(lost.watched.holds, 0u);
    // Saying nothing more for a while, it is sent the frames again from the first.
    before = h.sent.size();
    h.watchers.send_due(300 * ms);
    got = h.answers(before);
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].has_start);
    Taken w;
    w.take(got);
    // It holds what it was sent, and says so; the rest comes, and then the new frames.
    std::uint32_t said = 0;
    for (int round = 0; round < 10 && w.watched.holds < 1500; ++round) {
        ASSERT_GT(w.watched.holds, said);
        said = w.watched.holds;
        w.take(h.watch(a, word, said, 300 * ms + round));
    }
    EXPECT_EQ(w.watched.holds, 1500u);
    EXPECT_EQ(w.watched.through, 1500u);
    play(h, 1503);
    before = h.sent.size();
    h.watchers.send_due(301 * ms);
    w.take(h.answers(before));
    ASSERT_EQ(w.watched.holds, 1503u);
    for (std::uint32_t f = 1; f <= 1503; ++f) {
        const auto [host, joiner] = frame(f);
        ASSERT_EQ(w.watched.host[f], host) << f;
        ASSERT_EQ(w.watched.joiner[f], joiner) << f;
    }
    // A watcher that says it holds more than it was sent moves nothing.
    h.watch(a, word, 1503, 302 * ms);
    EXPECT_FALSE(h.watchers.behind());
    play(h, 1504);
    h.watch(a, word, 5000, 303 * ms);
    EXPECT_TRUE(h.watchers.behind());
    // The end is said to a watcher that holds every frame.
    h.watch(a, word, 1504, 304 * ms);
    before = h.sent.size();
    h.watchers.ended(305 * ms);
    got = h.answers(before);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ended);
    EXPECT_TRUE(got[0].frames.empty());
    // And again a while after, not at every call.
    before = h.sent.size();
    h.watchers.send_due(306 * ms);
    EXPECT_EQ(h.sent.size(), before);
    h.watchers.send_due(356 * ms);
    EXPECT_EQ(h.sent.size(), before + 1);
}

TEST(Watchers, AreBoundedAndTheSilentAreForgotten)
{
    Host h;
    play(h, 10);
    auto verified = [&](int port, std::int64_t now) {
        const sockaddr_in6 from = net::ipv4(INADDR_LOOPBACK, port);
        const std::uint64_t word = h.watch(from, 0, 0, now)[0].cookie;
        return h.watch(from, word, 0, now);
    };
    for (std::size_t i = 0; i < net::max_watchers; ++i)
        ASSERT_EQ(verified(6000 + static_cast<int>(i), 0).at(0).kind, Datagram::Kind::stream);
    EXPECT_EQ(h.watchers.count(), net::max_watchers);
    // One more is told the host is busy.
    const std::vector<Datagram> busy = verified(7000, 0);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].kind, Datagram::Kind::welcome);
    EXPECT_EQ(busy[0].verdict, net::Verdict::busy);
    EXPECT_EQ(h.watchers.count(), net::max_watchers);
    // After five seconds of silence they are gone, and it has a place.
    h.watchers.send_due(net::watcher_silence_ns + 1);
    EXPECT_EQ(h.watchers.count(), 0u);
    EXPECT_EQ(verified(7000, net::watcher_silence_ns + 2).at(0).kind, Datagram::Kind::stream);
}

TEST(Watchers, TheLogGivesBackEveryFrameAndAFrameWithoutInputTakesTwoBytes)
{
    net::InputLog log;
    for (std::uint32_t f = 1; f <= 300; ++f) {
        const auto [host, joiner] = frame(f);
        log.add(host, joiner);
    }
    for (std::uint32_t f : {1u, 63u, 64u, 65u, 128u, 129u, 300u}) {
        FrameInput host, joiner;
        log.frame(f, host, joiner);
        EXPECT_EQ(std::pair(host, joiner), frame(f)) << f;
    }
    net::InputLog empty;
    for (int f = 0; f < 6400; ++f) empty.add({}, {});
    EXPECT_EQ(empty.bytes(), 6400u * 2 + 100u * sizeof(std::uint32_t));
}

}  // namespace
