// The host's word for an address: a keyed hash of the address and port a hello came from, which
// only a greeter that receives there can echo. Private to this folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "socket.h"

namespace net {

// SipHash-2-4 of `size` bytes under a 16-byte key.
std::uint64_t keyed_hash(const std::array<std::uint8_t, 16>& key, const void* data,
                         std::size_t size);

class Cookies {
public:
    // A fresh random key, this host's alone.
    Cookies();
    // Never 0, which a first hello carries.
    std::uint64_t of(const sockaddr_in6& from) const;

private:
    std::array<std::uint8_t, 16> key_{};
};

}  // namespace net
