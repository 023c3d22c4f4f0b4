// The host's keyed word for a greeter's address.
#include "cookie.h"

#include <cstring>

namespace net {

namespace {

// Computes SipHash-2-4 and uses it to turn a sender's IPv6 address and port into a 64-bit word.
// The key is drawn at random when a Cookies object is made, so that object gives the same sender
// the same word each time, and another object's words will differ.
std::uint64_t rotl(std::uint64_t x, int b)
{
    // b must stay within 1 to 63, as a shift by 64 is undefined.
    return (x << b) | (x >> (64 - b));
}

struct State {
    std::uint64_t v0, v1, v2, v3;
    void round()
    {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void take(std::uint64_t m)
    {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

std::uint64_t little_endian(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    // Built byte by byte, so the result does not depend on the machine's byte order: 01 02 gives
    // 0x0201, and n = 0 gives 0.
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint64_t keyed_hash(const std::array<std::uint8_t, 16>& key, const void* data,
                         std::size_t size)
{
    const std::uint64_t k0 = little_endian(key.data(), 8), k1 = little_endian(key.data() + 8, 8);
    State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
            k1 ^ 0x7465646279746573ull};
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) s.take(little_endian(p + at, 8));
    // The last word is taken even when no bytes are left over. For 18 bytes it holds the final 2
    // in its low end and the length, 0x12, in its top byte.
    s.take(little_endian(p + at, size - at) | static_cast<std::uint64_t>(size & 0xff) << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Cookies::Cookies()
{
    sockets::random_bytes(key_.data(), key_.size());
}

std::uint64_t Cookies::of(const sockaddr_in6& from) const
{
    std::uint8_t bytes[18];
    std::memcpy(bytes, &from.sin6_addr, 16);
    std::memcpy(bytes + 16, &from.sin6_port, 2);
    const std::uint64_t h = keyed_hash(key_, bytes, sizeof bytes);
    return h == 0 ? 1 : h;
}

}  // namespace net
