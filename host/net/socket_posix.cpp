// The network room's sockets over POSIX's (socket.h).
#include "socket.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "socket_addresses.h"

namespace net::sockets {

bool open_udp(int port, Handle& handle, bool& ipv4_only, std::string& why)
{
    // Both families on one socket; IPv4 alone on a machine without IPv6.
    ipv4_only = false;
    int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const int both = 0;
        // Where the system makes IPv6 sockets IPv6 only by default, IPv4 peers could not be
        // reached without this; their addresses then appear in the mapped form.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        handle = fd;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
        why = std::strerror(errno);
        return false;
    }
    // Only a system without the IPv6 family goes on to IPv4. Another failure, such as too many
    // open descriptors, is reported at once.
    if (errno != EAFNOSUPPORT) {
        why = std::strerror(errno);
        return false;
    }
    ipv4_only = true;
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    handle = fd;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void close(Handle handle)
{
    // The `::` picks the system's call; without it the function would call itself. A handle that
    // was never opened passes through harmlessly.
    if (handle != no_socket) ::close(static_cast<int>(handle));
}

int local_port(Handle handle)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // Asking the system gives the real port even when the socket was opened with port 0.
    if (getsockname(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

void send_to(Handle handle, bool ipv4_only, const sockaddr_in6& to, const std::uint8_t* data,
             std::size_t size)
{
    const int fd = static_cast<int>(handle);
    if (ipv4_only) {
        if (!IN6_IS_ADDR_V4MAPPED(&to.sin6_addr)) return;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        // The last four bytes of a mapped address are the IPv4 address, already in network order
        // like the port, so neither is swapped.
        std::memcpy(&v4.sin_addr, &to.sin6_addr.s6_addr[12], 4);
        v4.sin_port = to.sin6_port;
        sendto(fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        return;
    }
    sendto(fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

long long receive_from(Handle handle, std::uint8_t* data, std::size_t capacity, sockaddr_in6& from,
                       std::int64_t timeout_ns)
{
    constexpr std::int64_t ms = 1'000'000;
    const int fd = static_cast<int>(handle);
    pollfd p{fd, POLLIN, 0};
    // Rounded up, so that a wait of 1 ns becomes 1 ms and not a busy loop of zero waits. A
    // negative time becomes 0, since poll would take a negative one as forever.
    const int wait_ms = static_cast<int>(std::max<std::int64_t>(0, (timeout_ns + ms - 1) / ms));
    if (poll(&p, 1, wait_ms) <= 0) return -1;
    sockaddr_storage got{};
    socklen_t len = sizeof got;
    // MSG_TRUNC makes the result the datagram's full length, so a value above `capacity` tells
    // that its tail was cut off. MSG_DONTWAIT keeps the call from blocking if the datagram poll
    // announced is gone.
    const ssize_t n = recvfrom(fd, data, capacity, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&got), &len);
    if (n < 0) return -1;
    if (!sender(got, static_cast<std::size_t>(len), from)) return -1;
    return n;
}

bool resolve(const std::string& name, int port, std::vector<sockaddr_in6>& out, std::string& why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type named, getaddrinfo does not list the same address again for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int e = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found);
        e != 0 || !found) {
        why = gai_strerror(e);
        return false;
    }
    out = addresses_of(found);
    freeaddrinfo(found);
    if (out.empty()) why = gai_strerror(EAI_FAMILY);
    return !out.empty();
}

std::vector<std::uint32_t> interface_ipv4s()
{
    std::vector<std::uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an address has a null pointer here.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        sockaddr_in v4{};
        std::memcpy(&v4, i->ifa_addr, sizeof v4);
        out.push_back(ntohl(v4.sin_addr.s_addr));
    }
    freeifaddrs(list);
    return out;
}

}  // namespace net::sockets
