// The datagrams between the machines of a game and the lobby that pairs them by a code: their
// format, the writer and the strict reader.
//
// Little-endian throughout:
//   "RKLB", version (u8), kind (u8), nonce (u64): the asker's, echoed in the answer
// Requests, to the lobby, each exactly request_bytes long, zeros after the body:
//   open   a host asks for a code: its own addresses (count u8, each an address)
//   keep   a host waits on: code (10 letters), token (u64)
//   join   a joiner gives a code: code, its own addresses
//   close  a host stops waiting: code, token
//   relay  a host asks for the relay it may use: nothing
//   watch  a watcher gives a code: code, its own addresses
// Answers, from the lobby, each shorter than any request:
//   code     to open: code, token, keep every (u16, ms)
//   waiting  to keep: nobody has joined yet
//   peer     to keep, to join and to watch: the other's address as the lobby saw it, its own
//            addresses (to a keep, the newest watcher's while one is named, else the joiner's)
//   refused  to any: reason (u8)
//   grant    to relay: the relay's address, a username and a password for it (each a length,
//            u8, at most max_credential, and its bytes), good for a few hours
// An address: family (u8, 4 or 6), 16 bytes (an IPv4 address in the first 4, zeros after), port
// (u16, not 0). Every answer is shorter than the request it answers, so that the lobby sends no
// more to an address than the address sent it, whoever wrote that address on the datagram.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lobby {

inline constexpr std::uint8_t version = 1;
inline constexpr std::size_t request_bytes = 128;
inline constexpr std::size_t max_locals = 4;
inline constexpr std::size_t code_letters = 10;
inline constexpr std::size_t max_credential = 40;
// The letters of a code: the digits and the capitals but I, L, O and U, so that a code read off
// a screen is typed back right (O read as 0, I and L as 1); 32 of them, 5 bits a letter, 50 a
// code.
inline constexpr char code_alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t alphabet_size = sizeof code_alphabet - 1;

struct Address {
    std::uint8_t family = 4;  // 4 or 6
    std::array<std::uint8_t, 16> bytes{};
    std::uint16_t port = 0;
    bool operator==(const Address&) const = default;
};

using Code = std::array<char, code_letters>;

enum class Reason : std::uint8_t {
    unknown_code = 1,  // no host waits with this code
    taken,             // another joiner has it
    full,              // the lobby holds as many codes as it may
    bad_token,         // keep or close of a code with another token
    no_relay,          // this lobby names no relay
};
inline constexpr std::uint8_t last_reason = static_cast<std::uint8_t>(Reason::no_relay);

struct Message {
    enum class Kind : std::uint8_t {
        open = 1,
        keep,
        join,
        close,
        relay,
        watch,
        code = 16,
        waiting,
        peer,
        refused,
        grant,
    };
    Kind kind = Kind::open;
    std::uint64_t nonce = 0;
    Code code{};
    std::uint64_t token = 0;
    std::uint16_t keep_every_ms = 0;
    Address seen;                 // peer: the other as the lobby saw it
    std::vector<Address> locals;  // open, join, peer: at most max_locals
    Reason reason = Reason::unknown_code;
    Address relay;  // grant: the relay, and its credentials
    std::string username, password;

    bool request() const { return static_cast<std::uint8_t>(kind) < 16; }
};

// The bytes of a message; a request padded to request_bytes. The caller keeps to the limits.
std::vector<std::uint8_t> write(const Message& m);

// Reads one message; false with `why` (a short phrase) when it is not one of ours or not well
// formed: a wrong magic, version, kind or length, a code of other letters, an address out of
// its range, a count over its limit, or padding that is not zeros.
bool read(const std::uint8_t* data, std::size_t size, Message& out, std::string& why);

bool valid_code(const Code& c);
// A code as typed by a player: its letters in either case, any dashes or spaces between; the
// letters that look like digits (O, I, L) taken as those.
bool parse_code(const std::string& text, Code& out);
// A code as shown: two groups of five with a dash.
std::string code_text(const Code& c);

}  // namespace lobby
