// The lobby's datagrams: each kind written and read back, the reader's refusals, the codes as
// typed, and every answer shorter than any request.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lobby/protocol.h"

namespace {

using lobby::Message;
using K = Message::Kind;

// The address bytes past the four named are left zero, and the reader insists on that: the "v4
// tail" case below sets the fifth byte and is refused.
lobby::Address v4(std::uint8_t last, std::uint16_t port)
{
    lobby::Address a;
    a.family = 4;
    a.bytes = {192, 0, 2, last};
    a.port = port;
    return a;
}

lobby::Address v6(std::uint16_t port)
{
    lobby::Address a;
    a.family = 6;
    a.bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    a.port = port;
    return a;
}

// Ten symbols without a dash, the form a message carries. The dash belongs to the text a player
// sees and is put in by code_text.
const lobby::Code code = {'7', 'K', 'Q', 'F', '2', 'M', '9', 'X', 'A', '0'};

// Sets the fields of all kinds at once, whatever `kind` is, so one builder serves each test and
// write picks out what the kind carries. The values sit at the edges: four addresses where a count
// of five is refused, ports 1 and 65535, credentials of exactly the longest length. The nonce's
// eight bytes all differ, so swapped bytes would show.
Message full(K kind)
{
    Message m;
    m.kind = kind;
    m.nonce = 0x0102030405060708ull;
    m.code = code;
    m.token = 0xfeedfacecafebeefull;
    m.keep_every_ms = 1000;
    m.seen = v6(40000);
    m.locals = {v4(1, 1), v6(2), v4(3, 65535), v6(4)};
    m.reason = lobby::Reason::taken;
    m.relay = v6(3478);
    m.username = std::string(lobby::max_credential, 'u');
    m.password = std::string(lobby::max_credential, 'p');
    return m;
}

TEST(LobbyProtocol, EveryKindReadsBackAsWrittenRequestsPaddedAnswersShorter)
{
    for (K kind : {K::open, K::keep, K::join, K::close, K::relay, K::watch, K::code, K::waiting,
                   K::peer, K::refused, K::grant}) {
        // Names the kind in a failure's message, which would otherwise point at the same line for
        // all eleven.
        SCOPED_TRACE(static_cast<int>(kind));
        const Message m = full(kind);
        const std::vector<std::uint8_t> bytes = lobby::write(m);
        if (m.request())
            EXPECT_EQ(bytes.size(), lobby::request_bytes);
        else
            EXPECT_LT(bytes.size(), lobby::request_bytes);
        Message back;
        std::string why;
        ASSERT_TRUE(lobby::read(bytes.data(), bytes.size(), back, why)) << why;
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.nonce, m.nonce);
        // Compares the bytes of a second write instead of the structs: `back` holds defaults in
        // the fields this kind doesn't carry, while `m` has them all filled, so the structs would
        // differ even after a correct read.
        EXPECT_EQ(lobby::write(back), bytes);
    }
    // A credential longer than its limit is refused.
    std::vector<std::uint8_t> grant = lobby::write(full(K::grant));
    // Byte 33: after the 14 of the header comes the relay's address in 19 (family 1, bytes 16,
    // port 2), then the username's length. The datagram keeps its size, so the length byte alone
    // is wrong.
    grant[14 + 19] = lobby::max_credential + 1;
    Message back;
    std::string why;
    EXPECT_FALSE(lobby::read(grant.data(), grant.size(), back, why));
    EXPECT_EQ(why, "credential out of range");
}

// Each case starts from a datagram the writer made, spoils one thing in it and expects the
// reader's exact words. Checking the words matters: a bare refusal could come from a different
// check than the one the case is for.
TEST(LobbyProtocol, TheReaderRefusesWhatIsNotWellFormed)
{
    using Spoil = std::function<void(std::vector<std::uint8_t>&)>;
    // The offsets in `spoil` follow the layout, so a change to the layout must be carried into
    // them. In the "keep time" case the code takes 10 bytes after the header and the token 8,
    // which puts the time's two bytes at 32 and 33. An 'O' is refused here though a player may
    // type it: only parse_code turns it into '0'.
    struct Case {
        const char* what;
        K kind;
        Spoil spoil;
        const char* why;
    };
    // Offsets: the header is 14 bytes; open's count at 14, its first address at 15 (family,
    // 16 bytes, port); keep's code at 14.
    const std::vector<Case> cases = {
        {"short", K::open, [](auto& b) { b.resize(13); }, "too short"},
        {"long", K::open, [](auto& b) { b.push_back(0); }, "too long"},
        {"a request cut", K::keep, [](auto& b) { b.resize(100); }, "a request of another length"},
        {"magic", K::open, [](auto& b) { b[0] = 'X'; }, "not ours"},
        {"version", K::open, [](auto& b) { b[4] = 2; }, "another version"},
        {"kind", K::open, [](auto& b) { b[5] = 9; }, "unknown kind"},
        {"padding", K::keep, [](auto& b) { b.back() = 1; }, "padding not zeros"},
        {"count", K::open, [](auto& b) { b[14] = 5; }, "address count out of range"},
        {"family", K::open, [](auto& b) { b[15] = 5; }, "address out of range"},
        {"v4 tail", K::open, [](auto& b) { b[15 + 1 + 4] = 1; }, "address out of range"},
        {"port 0", K::open, [](auto& b) { b[15 + 17] = b[15 + 18] = 0; }, "address out of range"},
        {"letter", K::keep, [](auto& b) { b[14] = 'O'; }, "not a code"},
        {"letter 0", K::keep, [](auto& b) { b[17] = 0; }, "not a code"},
        {"answer long", K::waiting, [](auto& b) { b.push_back(0); }, "bytes left over"},
        {"reason", K::refused, [](auto& b) { b[14] = 9; }, "reason out of range"},
        {"keep time", K::code, [](auto& b) { b[14 + 10 + 8] = b[14 + 10 + 9] = 0; },
         "keep time out of range"},
    };
    for (const Case& c : cases) {
        Message m = full(c.kind);
        // An open keeps a single address, so the count at 14 is 1 and the offsets from 15 fall in
        // the only address there is. The other kinds keep their four.
        m.locals.resize(c.kind == K::open ? 1 : m.locals.size());
        // An IPv4 address, since the "v4 tail" case needs one to spoil. Port 300 is 0x012c,
        // nonzero in both bytes, which is why the "port 0" case has to clear both.
        m.locals[0] = v4(1, 300);
        std::vector<std::uint8_t> bytes = lobby::write(m);
        c.spoil(bytes);
        Message out;
        std::string why;
        EXPECT_FALSE(lobby::read(bytes.data(), bytes.size(), out, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

TEST(LobbyProtocol, ACodeIsTypedInEitherCaseWithDashesAndLookalikes)
{
    struct Case {
        const char* text;
        const char* as;  // null: refused
    };
    for (const Case& c : std::vector<Case>{{"7KQF2-M9XA0", "7KQF2M9XA0"},
                                           {"7kqf2 m9xao", "7KQF2M9XA0"},
                                           {"iIlL0-oOO00", "1111000000"},
                                           {"7KQF2-M9XA", nullptr},
                                           {"7KQF2-M9XA00", nullptr},
                                           {"7KQF2-M9XAU", nullptr},
                                           {"7KQF2-M9XA!", nullptr},
                                           {"", nullptr}}) {
        lobby::Code out{};
        EXPECT_EQ(lobby::parse_code(c.text, out), c.as != nullptr) << c.text;
        // The result is looked at only when a code was expected; after a refusal nothing is
        // assumed about `out`.
        if (c.as) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.as) << c.text;
            EXPECT_TRUE(lobby::valid_code(out));
        }
    }
    EXPECT_EQ(lobby::code_text(code), "7KQF2-M9XA0");
}

}  // namespace
