// What a machine of a game needs to speak to the lobby: addresses in the lobby's form and back,
// a UDP socket of either family, and a request asked until its answer comes.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "lobby/protocol.h"

namespace lobby {

// An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) is taken as the IPv4 address.
Address to_address(const sockaddr_storage& s);
sockaddr_storage to_sockaddr(const Address& a, socklen_t& length);
std::string address_text(const Address& a);
// The port the socket `fd` is bound to; 0 when it has none.
int bound_port(int fd);
// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT", a name or an address; `port` when none is given.
bool resolve(const std::string& text, int port, Address& out, std::string& why);

// A UDP socket bound to `bind_address` (empty: every address, IPv6 and IPv4 both where the
// machine has IPv6) and `port` (0: any).
class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    bool open(const std::string& bind_address, int port, std::string& why);
    int fd() const { return fd_; }
    int port() const;
    bool send(const Address& to, const std::uint8_t* data, std::size_t size) const;
    // Waits up to `timeout_ms` for one datagram of at most `capacity` bytes; its real length
    // in `size`.
    bool receive(std::uint8_t* data, std::size_t capacity, std::size_t& size, Address& from,
                 int timeout_ms) const;

private:
    int fd_ = -1;
    int family_ = AF_INET6;
};

// Sends `request` (a fresh nonce is set) to the lobby at `lobby` every `again_ms` until an
// answer with its nonce comes from there, at most `limit_ms`. Other datagrams that come are
// left uncounted. False when none came.
bool ask(const Socket& socket, const Address& lobby, Message request, Message& answer,
         int limit_ms = 3000, int again_ms = 250);

// A nonce, a token or a code's worth of bits from the system's random source.
std::uint64_t random_bits();

// Milliseconds on the machine's monotonic clock.
std::int64_t monotonic_ms();

}  // namespace lobby
