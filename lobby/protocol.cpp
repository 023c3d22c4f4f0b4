// The lobby's datagrams: written in one place, read strictly in one place.
#include "lobby/protocol.h"

#include "lobby/bytes.h"

#include <algorithm>
#include <cstring>

namespace lobby {

namespace {

constexpr std::uint8_t magic[4] = {'R', 'K', 'L', 'B'};
// The fixed start of each datagram: magic, version, kind and nonce, 14 bytes in all. read() relies
// on this sum to take those fields unchecked, so it must change together with what write() puts
// first.
constexpr std::size_t header_bytes = 4 + 1 + 1 + 8;

class Writer : public ByteWriter {
public:
    void code(const Code& c)
    {
        for (char l : c) u8(static_cast<std::uint8_t>(l));
    }
    void address(const Address& a)
    {
        u8(a.family);
        for (std::uint8_t b : a.bytes) u8(b);
        u16(a.port);
    }
    // The length goes out as one byte and the characters follow unmarked, so a text must stay
    // within 255 bytes; Reader::text() takes no more than max_credential.
    void text(const std::string& t)
    {
        u8(static_cast<std::uint8_t>(t.size()));
        for (char c : t) u8(static_cast<std::uint8_t>(c));
    }
    // The count is one byte too, and read_addresses() refuses a list of more than max_locals.
    void addresses(const std::vector<Address>& list)
    {
        u8(static_cast<std::uint8_t>(list.size()));
        for (const Address& a : list) address(a);
    }
};

class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    bool code(Code& c)
    {
        for (char& l : c) {
            std::uint8_t b = 0;
            if (!u8(b)) return false;
            l = static_cast<char>(b);
        }
        return true;
    }
    // The length is checked against max_credential before any bytes are taken, and t is assigned
    // only once all n of them are there.
    bool text(std::string& t)
    {
        std::uint8_t n = 0;
        if (!u8(n) || n > max_credential) return false;
        const std::uint8_t* bytes = take(n);
        if (bytes == nullptr) return false;
        t.assign(reinterpret_cast<const char*>(bytes), n);
        return true;
    }
};

// Returns false so that a caller can set the reason and leave in one statement.
bool fail(std::string& why, const char* what)
{
    why = what;
    return false;
}

bool valid_address(const Address& a)
{
    if (a.port == 0) return false;
    if (a.family == 6) return true;
    if (a.family != 4) return false;
    return std::all_of(a.bytes.begin() + 4, a.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool read_address(Reader& r, Address& a, std::string& why)
{
    if (!r.u8(a.family)) return fail(why, "cut short");
    for (std::uint8_t& b : a.bytes)
        if (!r.u8(b)) return fail(why, "cut short");
    if (!r.u16(a.port)) return fail(why, "cut short");
    if (!valid_address(a)) return fail(why, "address out of range");
    return true;
}

// The count is held against max_locals before the list is resized, so a datagram cannot ask for
// more room than that. On failure the list may be left partly filled.
bool read_addresses(Reader& r, std::vector<Address>& list, std::string& why)
{
    std::uint8_t count = 0;
    if (!r.u8(count)) return fail(why, "cut short");
    if (count > max_locals) return fail(why, "address count out of range");
    list.resize(count);
    for (Address& a : list)
        if (!read_address(r, a, why)) return false;
    return true;
}

bool read_code(Reader& r, Code& c, std::string& why)
{
    if (!r.code(c)) return fail(why, "cut short");
    if (!valid_code(c)) return fail(why, "not a code");
    return true;
}

}  // namespace

// The zero byte is refused by itself, so a Code of zeros does not pass, whatever memchr would
// find.
bool valid_code(const Code& c)
{
    return std::all_of(c.begin(), c.end(), [](char l) {
        return l != '\0' && std::memchr(code_alphabet, l, alphabet_size) != nullptr;
    });
}

// Takes a code as people type it. Dashes and spaces are skipped wherever they stand, small letters
// are raised, and look-alikes are folded: "o" becomes 'O' and then '0', "l" becomes 'L' and then
// '1'. On failure out may hold the letters read so far.
bool parse_code(const std::string& text, Code& out)
{
    std::size_t n = 0;
    for (char ch : text) {
        if (ch == '-' || ch == ' ') continue;
        char l = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (l == 'O') l = '0';
        if (l == 'I' || l == 'L') l = '1';
        // The test for a full code comes first, so one letter too many is refused before out[n]
        // could be written past its end.
        if (n == code_letters || l == '\0' || !std::memchr(code_alphabet, l, alphabet_size))
            return false;
        out[n++] = l;
    }
    // Too few letters fail here, an empty text among them.
    return n == code_letters;
}

// The dash after the fifth letter is for reading only; parse_code() skips it, so the text leads
// back to the same code.
std::string code_text(const Code& c)
{
    return std::string(c.begin(), c.begin() + 5) + "-" + std::string(c.begin() + 5, c.end());
}

// The order of fields in each case must match the same case in read(), since nothing in the
// datagram names or marks them.
std::vector<std::uint8_t> write(const Message& m)
{
    Writer w;
    for (std::uint8_t c : magic) w.u8(c);
    w.u8(version);
    w.u8(static_cast<std::uint8_t>(m.kind));
    w.u64(m.nonce);
    using K = Message::Kind;
    switch (m.kind) {
        case K::open:
            w.addresses(m.locals);
            break;
        case K::keep:
        case K::close:
            w.code(m.code);
            w.u64(m.token);
            break;
        case K::join:
        case K::watch:
            w.code(m.code);
            w.addresses(m.locals);
            break;
        case K::code:
            w.code(m.code);
            w.u64(m.token);
            w.u16(m.keep_every_ms);
            break;
        case K::waiting:
            break;
        case K::peer:
            w.address(m.seen);
            w.addresses(m.locals);
            break;
        case K::refused:
            w.u8(static_cast<std::uint8_t>(m.reason));
            break;
        case K::relay:
            break;
        case K::grant:
            w.address(m.relay);
            w.text(m.username);
            w.text(m.password);
            break;
    }
    // Requests are filled with zeros up to request_bytes, and read() accepts them at that length
    // only. An answer keeps its own length, which leaves it room to be shorter than its request.
    if (m.request()) w.bytes.resize(request_bytes, 0);
    return w.bytes;
}

// On false, why says what was wrong, and out may be partly filled and is not to be used.
bool read(const std::uint8_t* data, std::size_t size, Message& out, std::string& why)
{
    out = Message{};
    if (size < header_bytes) return fail(why, "too short");
    if (size > request_bytes) return fail(why, "too long");
    if (std::memcmp(data, magic, sizeof magic) != 0) return fail(why, "not ours");
    Reader r(data + sizeof magic, size - sizeof magic);
    std::uint8_t v = 0, kind = 0;
    // These three reads cannot run short: size is at least header_bytes, so their results go
    // unchecked. The version is judged before the kind, because another version may give the rest
    // another meaning.
    r.u8(v);
    r.u8(kind);
    r.u64(out.nonce);
    if (v != version) return fail(why, "another version");
    using K = Message::Kind;
    out.kind = static_cast<K>(kind);
    switch (out.kind) {
        case K::open:
            if (!read_addresses(r, out.locals, why)) return false;
            break;
        case K::keep:
        case K::close:
            if (!read_code(r, out.code, why)) return false;
            if (!r.u64(out.token)) return fail(why, "cut short");
            break;
        case K::join:
        case K::watch:
            if (!read_code(r, out.code, why) || !read_addresses(r, out.locals, why)) return false;
            break;
        case K::code:
            if (!read_code(r, out.code, why)) return false;
            if (!r.u64(out.token) || !r.u16(out.keep_every_ms)) return fail(why, "cut short");
            if (out.keep_every_ms == 0) return fail(why, "keep time out of range");
            break;
        case K::waiting:
            break;
        case K::peer:
            if (!read_address(r, out.seen, why) || !read_addresses(r, out.locals, why))
                return false;
            break;
        case K::refused: {
            std::uint8_t reason = 0;
            if (!r.u8(reason)) return fail(why, "cut short");
            // The range is checked before the cast, so out.reason holds only a named reason; 0 is
            // none.
            if (reason < 1 || reason > last_reason) return fail(why, "reason out of range");
            out.reason = static_cast<Reason>(reason);
            break;
        }
        case K::relay:
            break;
        case K::grant:
            if (!read_address(r, out.relay, why)) return false;
            if (!r.text(out.username) || !r.text(out.password))
                return fail(why, "credential out of range");
            break;
        default:
            return fail(why, "unknown kind");
    }
    // A request must be padded to the full length with zeros, and an answer must end exactly where
    // its fields do. Stray bytes are refused in both.
    if (out.request()) {
        if (size != request_bytes) return fail(why, "a request of another length");
        if (!r.rest_is_zero()) return fail(why, "padding not zeros");
    } else if (r.left() != 0) {
        return fail(why, "bytes left over");
    }
    return true;
}

}  // namespace lobby
