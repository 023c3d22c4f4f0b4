// The UDP socket of a game on two machines, which a relay can carry too, and a host found by
// its name.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link.h"
#include "turn.h"

namespace net {

namespace {

constexpr std::int64_t ms = 1'000'000;

}  // namespace

Socket::Socket() = default;

Socket::~Socket()
{
    relay_.reset();
    if (fd_ >= 0) close(fd_);
}

void Socket::use_relay(std::unique_ptr<turn::Client> relay)
{
    relay_ = std::move(relay);
}

bool Socket::open(int port, std::string& why)
{
    // Both families on one socket; IPv4 alone on a machine without IPv6.
    fd_ = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0) {
        const int both = 0;
        setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
        why = std::strerror(errno);
        return false;
    }
    if (errno != EAFNOSUPPORT) {
        why = std::strerror(errno);
        return false;
    }
    ipv4_only_ = true;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

int Socket::port() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

void Socket::send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const
{
    if (relay_) {
        relay_->every();
        if (std::any_of(relayed_.begin(), relayed_.end(),
                        [&](const sockaddr_in6& r) { return same_address(r, to); })) {
            relay_->send(to, bytes);
            return;
        }
    }
    // A datagram that cannot go now is as good as lost: the next one carries its inputs again.
    if (ipv4_only_) {
        std::uint32_t address = 0;
        if (!is_ipv4(to, &address)) return;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(address);
        v4.sin_port = to.sin6_port;
        sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        return;
    }
    sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

bool Socket::receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                     std::int64_t timeout_ns) const
{
    pollfd p{fd_, POLLIN, 0};
    const int wait_ms = static_cast<int>(std::max<std::int64_t>(0, (timeout_ns + ms - 1) / ms));
    if (poll(&p, 1, wait_ms) <= 0) return false;
    bytes.resize(max_datagram + 1);
    sockaddr_storage got{};
    socklen_t len = sizeof got;
    const ssize_t n = recvfrom(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&got), &len);
    if (n < 0) return false;
    if (got.ss_family == AF_INET6 && len == sizeof(sockaddr_in6)) {
        std::memcpy(&from, &got, sizeof from);
    } else if (got.ss_family == AF_INET && len == sizeof(sockaddr_in)) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(got);
        from = ipv4(ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port));
    } else {
        return false;
    }
    size = static_cast<std::size_t>(n);
    bytes.resize(std::min(size, bytes.size()));
    if (relay_ && same_address(from, relay_->server())) {
        // A peer's datagram through the relay is the peer's; the relay's own answers are not
        // the game's.
        std::vector<std::uint8_t> inner;
        if (!relay_->unwrap(bytes.data(), bytes.size(), inner, from)) {
            relay_->take_answer(bytes.data(), bytes.size());
            return false;
        }
        if (std::none_of(relayed_.begin(), relayed_.end(),
                         [&](const sockaddr_in6& r) { return same_address(r, from); })) {
            constexpr std::size_t max_relayed = 16;
            if (relayed_.size() == max_relayed) relayed_.erase(relayed_.begin());
            relayed_.push_back(from);
        }
        size = inner.size();
        if (size > max_datagram) inner.resize(max_datagram + 1);
        bytes = std::move(inner);
    }
    return true;
}

bool find_address(const std::string& name, int port, sockaddr_in6& out, std::string& why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int e = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found);
        e != 0 || !found) {
        why = gai_strerror(e);
        return false;
    }
    const addrinfo* pick = found;
    for (const addrinfo* f = found; f; f = f->ai_next)
        if (f->ai_family == AF_INET) {
            pick = f;
            break;
        }
    if (pick->ai_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, pick->ai_addr, sizeof v4);
        out = ipv4(ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port));
    } else {
        std::memcpy(&out, pick->ai_addr, sizeof out);
    }
    freeaddrinfo(found);
    return true;
}

bool join_game(Socket& socket, const std::string& name, int port, const Digests& mine,
               Session& session, std::string& line, const ConnectHooks& hooks)
{
    sockaddr_in6 peer{};
    if (std::string why; !find_address(name, port, peer, why)) {
        line = "cannot find the host " + name + ": " + why;
        return false;
    }
    return join_game(socket, {peer}, name + ":" + std::to_string(port), mine, session, line, hooks);
}

}  // namespace net
