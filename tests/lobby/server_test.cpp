// The lobby's answers in one process, with its codes in memory: a pairing from the code to both
// sides knowing the other, the refusals, and the limits that hold a guesser, a flood and the
// codes held.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "server.h"

namespace {

using lobby::Message;
using K = Message::Kind;

lobby::Address at(std::uint8_t last, std::uint16_t port, std::uint8_t third = 2)
{
    lobby::Address a;
    a.family = 4;
    a.bytes = {198, 51, third, last};
    a.port = port;
    return a;
}

struct Lobby {
    lobby::Server server;
    explicit Lobby(lobby::Limits limits = {}) : server(lobby::memory_store(), limits) {}

    // The answer to `m` from `from`, if any; every answer is shorter than its request.
    std::optional<Message> ask(const Message& m, const lobby::Address& from)
    {
        const std::vector<std::uint8_t> bytes = lobby::write(m);
        std::vector<std::uint8_t> answer;
        if (!server.handle(bytes.data(), bytes.size(), from, answer)) return std::nullopt;
        EXPECT_LT(answer.size(), bytes.size());
        Message out;
        std::string why;
        EXPECT_TRUE(lobby::read(answer.data(), answer.size(), out, why)) << why;
        EXPECT_EQ(out.nonce, m.nonce);
        return out;
    }
};

Message request(K kind, const lobby::Code& code = {}, std::uint64_t token = 0)
{
    Message m;
    m.kind = kind;
    m.nonce = 42;
    m.code = code;
    m.token = token;
    return m;
}

lobby::Code some_code(char first)
{
    lobby::Code c;
    c.fill('7');
    c[0] = first;
    return c;
}

TEST(LobbyServer, PairsAHostAndAJoinerByTheCodeEachLearningWhereTheOtherIs)
{
    Lobby l;
    const lobby::Address host = at(10, 40000), joiner = at(20, 50000), stranger = at(30, 1234);
    Message open = request(K::open);
    open.locals = {at(1, 9797, 168)};
    const auto code = l.ask(open, host);
    ASSERT_TRUE(code && code->kind == K::code);
    EXPECT_TRUE(lobby::valid_code(code->code));
    EXPECT_GT(code->keep_every_ms, 0);

    const Message keep = request(K::keep, code->code, code->token);
    EXPECT_EQ(l.ask(keep, host)->kind, K::waiting);
    Message join = request(K::join, code->code);
    join.locals = {at(5, 5555, 1)};
    const auto found = l.ask(join, joiner);
    ASSERT_TRUE(found && found->kind == K::peer);
    EXPECT_EQ(found->seen, host);
    EXPECT_EQ(found->locals, open.locals);
    // The host hears of its joiner at its next keep, from wherever its router sends it now.
    const lobby::Address host_moved = at(10, 40001);
    const auto heard = l.ask(keep, host_moved);
    ASSERT_TRUE(heard && heard->kind == K::peer);
    EXPECT_EQ(heard->seen, joiner);
    EXPECT_EQ(heard->locals, join.locals);
    // The joiner asking again is answered again, with where the host is now; anyone else is
    // not let in.
    EXPECT_EQ(l.ask(join, joiner)->seen, host_moved);
    const auto other = l.ask(join, stranger);
    ASSERT_TRUE(other && other->kind == K::refused);
    EXPECT_EQ(other->reason, lobby::Reason::taken);

    // A keep or a close without the token is refused; with it the code is gone.
    Message wrong = request(K::close, code->code, code->token + 1);
    EXPECT_EQ(l.ask(wrong, stranger)->reason, lobby::Reason::bad_token);
    wrong.kind = K::keep;
    EXPECT_EQ(l.ask(wrong, stranger)->reason, lobby::Reason::bad_token);
    EXPECT_EQ(l.ask(request(K::close, code->code, code->token), host)->kind, K::waiting);
    EXPECT_EQ(l.server.codes_held(), 0u);
    for (const Message& m : {keep, join}) {
        const auto gone = l.ask(m, m.kind == K::keep ? host : at(40, 1));
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->reason, lobby::Reason::unknown_code);
    }
}

// A host whose game has begun keeps its code: a watcher finds it by the code, and the host's
// next keep names the watcher, so that it opens its router to it.
TEST(LobbyServer, AWatcherFindsAHostWhoseGameHasBegunAndTheHostHearsOfIt)
{
    Lobby l;
    const lobby::Address host = at(10, 40000), joiner = at(20, 50000), watcher = at(30, 6000);
    const auto code = l.ask(request(K::open), host);
    ASSERT_TRUE(code && code->kind == K::code);
    const Message keep = request(K::keep, code->code, code->token);
    ASSERT_EQ(l.ask(request(K::join, code->code), joiner)->kind, K::peer);
    EXPECT_EQ(l.ask(keep, host)->seen, joiner);
    Message watch = request(K::watch, code->code);
    watch.locals = {at(7, 7777, 1)};
    const auto found = l.ask(watch, watcher);
    ASSERT_TRUE(found && found->kind == K::peer);
    EXPECT_EQ(found->seen, host);
    const auto heard = l.ask(keep, host);
    ASSERT_TRUE(heard && heard->kind == K::peer);
    EXPECT_EQ(heard->seen, watcher);
    EXPECT_EQ(heard->locals, watch.locals);
    // Another joiner is still not let in; a code nobody holds is a miss, as for a joiner.
    EXPECT_EQ(l.ask(request(K::join, code->code), at(40, 1))->reason, lobby::Reason::taken);
    const auto none = l.ask(request(K::watch, some_code('B')), watcher);
    ASSERT_TRUE(none && none->kind == K::refused);
    EXPECT_EQ(none->reason, lobby::Reason::unknown_code);
    EXPECT_EQ(l.server.counts().missed, 1u);
    // Once the host gives the code back, nobody finds it.
    l.ask(request(K::close, code->code, code->token), host);
    EXPECT_EQ(l.ask(watch, watcher)->reason, lobby::Reason::unknown_code);
}

TEST(LobbyServer, NothingButAWellFormedRequestIsAnswered)
{
    Lobby l;
    const lobby::Address from = at(1, 1);
    std::vector<std::uint8_t> answer;
    const std::vector<std::vector<std::uint8_t>> junk = {{},
                                                         {'R', 'K', 'L', 'B'},
                                                         std::vector<std::uint8_t>(128, 0),
                                                         lobby::write(request(K::waiting))};
    for (const auto& j : junk) EXPECT_FALSE(l.server.handle(j.data(), j.size(), from, answer));
    EXPECT_EQ(l.server.counts().malformed, junk.size());
}

TEST(LobbyServer, AGuesserRunsOutOfJoinsAndIsThenToldNothingOfAHeldCode)
{
    lobby::Limits limits;
    limits.miss_burst = 3;
    limits.misses_per_s = 0.001;
    Lobby l(limits);
    const lobby::Address host = at(10, 1), guesser = at(66, 1), friend_ = at(20, 1);
    const auto code = l.ask(request(K::open), host);
    ASSERT_TRUE(code);
    int refused = 0;
    for (char c : std::string("ABCDEFGH")) {
        const auto a = l.ask(request(K::join, some_code(c)), guesser);
        if (a) {
            EXPECT_EQ(a->reason, lobby::Reason::unknown_code);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 3);
    // Now even the right code goes unanswered from there, while another address joins.
    EXPECT_FALSE(l.ask(request(K::join, code->code), guesser));
    const auto joined = l.ask(request(K::join, code->code), friend_);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->kind, K::peer);
}

TEST(LobbyServer, AFloodingAddressIsCutOffOthersAreNotAndTheCodesHeldAreBounded)
{
    lobby::Limits limits;
    limits.request_burst = 10;
    limits.requests_per_s = 0.001;
    limits.open_burst = 100;
    limits.max_codes = 4;
    Lobby l(limits);
    int answered = 0, codes = 0;
    for (int i = 0; i < 30; ++i) {
        const auto a = l.ask(request(K::open), at(1, 1));
        answered += a.has_value();
        codes += a && a->kind == K::code;
    }
    EXPECT_EQ(answered, 10);
    EXPECT_EQ(codes, 4);  // the four codes the lobby may hold, and then "full"
    EXPECT_EQ(l.server.codes_held(), 4u);
    // Every IPv6 address of one /64 is one asker.
    lobby::Address v6;
    v6.family = 6;
    v6.bytes = {0x20, 0x01, 0x0d, 0xb8, 1, 2, 3, 4};
    v6.port = 1;
    int v6_answered = 0;
    for (int i = 0; i < 30; ++i) {
        v6.bytes[15] = static_cast<std::uint8_t>(i);
        v6_answered += l.ask(request(K::keep, some_code('A'), 1), v6).has_value();
    }
    EXPECT_EQ(v6_answered, 10);
    // Others are answered: a full lobby says so.
    const auto full = l.ask(request(K::open), at(2, 1));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->reason, lobby::Reason::full);
    EXPECT_GE(l.server.counts().limited, 40u);
}

TEST(LobbyServer, TheAskersCountedAreBoundedAndThoseBeyondShareOneLimit)
{
    lobby::Limits limits;
    limits.max_askers = 8;
    limits.request_burst = 5;
    limits.requests_per_s = 0.001;
    Lobby l(limits);
    int answered = 0;
    for (int i = 0; i < 40; ++i)
        answered += l.ask(request(K::keep, some_code('B'), 1), at(static_cast<std::uint8_t>(i), 1))
                        .has_value();
    EXPECT_EQ(l.server.askers(), 8u);
    // One request of each of the eight, and five of the 32 beyond.
    EXPECT_EQ(answered, 8 + 5);
}

TEST(LobbyServer, AHostIsGrantedTheRelaysShortLivedCredentialsOrToldThereIsNone)
{
    Lobby none;
    const std::optional<Message> refused = none.ask(request(K::relay), at(1, 4000));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, K::refused);
    EXPECT_EQ(refused->reason, lobby::Reason::no_relay);

    Lobby with;
    with.server.name_relay(at(9, 3478), "the relay's secret", 3600);
    const std::int64_t before = std::time(nullptr);
    const std::optional<Message> grant = with.ask(request(K::relay), at(1, 4000));
    ASSERT_TRUE(grant);
    ASSERT_EQ(grant->kind, K::grant);
    EXPECT_EQ(grant->relay, at(9, 3478));
    // The credentials the relay checks with the secret: good for the lifetime from now.
    const std::size_t colon = grant->username.find(':');
    ASSERT_NE(colon, std::string::npos) << grant->username;
    const std::int64_t expires = std::stoll(grant->username.substr(0, colon));
    EXPECT_GE(expires, before + 3600);
    EXPECT_LE(expires, std::time(nullptr) + 3600);
    std::string username, password;
    lobby::relay_credentials("the relay's secret", expires, grant->username.substr(colon + 1),
                             username, password);
    EXPECT_EQ(grant->username, username);
    EXPECT_EQ(grant->password, password);
    // Asked for as codes are: an address that asks on and on is cut off.
    int granted = 1;
    for (int i = 0; i < 20; ++i)
        if (with.ask(request(K::relay), at(1, 4000))) ++granted;
    EXPECT_LT(granted, 10);
    EXPECT_TRUE(with.ask(request(K::relay), at(2, 4000)));
}

}  // namespace
