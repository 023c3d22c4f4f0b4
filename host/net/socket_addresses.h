// What both platforms' sockets do alike with the addresses their calls give: IPv4 in IPv6's
// mapped form, a sender's address taken from what recvfrom filled, a name's addresses from
// getaddrinfo's list. Included after the platform's own socket headers. Private to this folder.
#pragma once

#include <cstring>
#include <vector>

#include "socket.h"

namespace net::sockets {

// ::ffff:a.b.c.d with v4's port.
inline sockaddr_in6 mapped(const sockaddr_in& v4)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = v4.sin_port;
    a.sin6_addr.s6_addr[10] = a.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&a.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    return a;
}

// The sender of a datagram, `length` bytes of `got` as recvfrom gave them; false for an address
// of neither family.
inline bool sender(const sockaddr_storage& got, std::size_t length, sockaddr_in6& from)
{
    if (got.ss_family == AF_INET6 && length == sizeof(sockaddr_in6)) {
        std::memcpy(&from, &got, sizeof from);
        return true;
    }
    if (got.ss_family == AF_INET && length == sizeof(sockaddr_in)) {
        sockaddr_in v4{};
        std::memcpy(&v4, &got, sizeof v4);
        from = mapped(v4);
        return true;
    }
    return false;
}

// The addresses of getaddrinfo's list, each family's as it came, IPv4's mapped.
inline std::vector<sockaddr_in6> addresses_of(const addrinfo* found)
{
    std::vector<sockaddr_in6> out;
    for (const addrinfo* f = found; f; f = f->ai_next) {
        if (f->ai_family == AF_INET) {
            sockaddr_in v4{};
            std::memcpy(&v4, f->ai_addr, sizeof v4);
            out.push_back(mapped(v4));
        } else if (f->ai_family == AF_INET6) {
            sockaddr_in6 v6{};
            std::memcpy(&v6, f->ai_addr, sizeof v6);
            out.push_back(v6);
        }
    }
    return out;
}

}  // namespace net::sockets
