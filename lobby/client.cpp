// Addresses, the socket and the asking of a machine that speaks to the lobby.
#include "lobby/client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lobby {

// Turns addresses between the lobby's form and the system's, opens a UDP socket, and repeats a
// request until its answer comes. ask draws on the rest: random_bits gives the nonce, monotonic_ms
// the deadlines, Socket::send and Socket::receive the datagrams. Senders' addresses pass through
// to_address, so an IPv4 machine compares equal whichever family of socket heard it. A Socket has
// to be opened before it sends or receives, and its destructor closes it.
std::int64_t monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from what it has got. Any other error aborts the program, so that no nonce goes out with bits
// left at zero.
std::uint64_t random_bits()
{
    std::uint64_t v = 0;
    auto* p = reinterpret_cast<std::uint8_t*>(&v);
    std::size_t got = 0;
    while (got < sizeof v) {
        const ssize_t n = getrandom(p + got, sizeof v - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            std::abort();
    }
    return v;
}

Address to_address(const sockaddr_storage& s)
{
    Address a;
    if (s.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(s);
        a.family = 4;
        std::memcpy(a.bytes.data(), &v4.sin_addr, 4);
        a.port = ntohs(v4.sin_port);
    } else if (s.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(s);
        a.port = ntohs(v6.sin6_port);
        // A dual-stack socket names an IPv4 sender in this mapped form, with the IPv4 address in
        // the last 4 of the 16 bytes. Left as IPv6, it would not equal the lobby's resolved IPv4
        // address, and ask would pass over the answer.
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            a.family = 4;
            std::memcpy(a.bytes.data(), v6.sin6_addr.s6_addr + 12, 4);
        } else {
            a.family = 6;
            std::memcpy(a.bytes.data(), v6.sin6_addr.s6_addr, 16);
        }
    } else {
        // Family 0 marks a sender of neither family; receive drops its datagram.
        a.family = 0;
    }
    return a;
}

// Any family but 4 is written as IPv6. `length` gets the size of the form chosen, which bind and
// sendto need beside the address.
sockaddr_storage to_sockaddr(const Address& a, socklen_t& length)
{
    sockaddr_storage s{};
    if (a.family == 4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(s);
        v4.sin_family = AF_INET;
        std::memcpy(&v4.sin_addr, a.bytes.data(), 4);
        v4.sin_port = htons(a.port);
        length = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(s);
        v6.sin6_family = AF_INET6;
        std::memcpy(v6.sin6_addr.s6_addr, a.bytes.data(), 16);
        v6.sin6_port = htons(a.port);
        length = sizeof v6;
    }
    return s;
}

std::string address_text(const Address& a)
{
    char text[INET6_ADDRSTRLEN] = "?";
    inet_ntop(a.family == 4 ? AF_INET : AF_INET6, a.bytes.data(), text, sizeof text);
    return a.family == 4 ? std::string(text) + ":" + std::to_string(a.port)
                         : "[" + std::string(text) + "]:" + std::to_string(a.port);
}

bool resolve(const std::string& text, int port, Address& out, std::string& why)
{
    std::string host = text, service = std::to_string(port);
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) {
            why = "an IPv6 address without its ]";
            return false;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                why = "something after the ]";
                return false;
            }
            // Steps over "]:". In "[::1]:9000" the bracket closes at 4, so the service starts at
            // 6.
            service = text.substr(close + 2);
        }
    } else if (const std::size_t colon = text.rfind(':');
               colon != std::string::npos && text.find(':') == colon) {
        // Only a text with exactly one colon is split here. A bare IPv6 address such as ::1 has
        // more, so it goes whole to getaddrinfo with the default port.
        host = text.substr(0, colon);
        service = text.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
        why = gai_strerror(e);
        return false;
    }
    sockaddr_storage s{};
    // The first address found is the one used, copied out before the list that holds it is freed.
    std::memcpy(&s, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    out = to_address(s);
    if (out.port == 0) {
        why = "no port";
        return false;
    }
    return true;
}

Socket::~Socket()
{
    if (fd_ >= 0) close(fd_);
}

bool Socket::open(const std::string& bind_address, int port, std::string& why)
{
    sockaddr_storage s{};
    socklen_t length = 0;
    if (bind_address.empty()) {
        fd_ = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0) {
            const int off = 0;
            // With IPV6_V6ONLY off the one socket hears IPv4 as well. It has to be set before
            // bind.
            setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            auto& v6 = reinterpret_cast<sockaddr_in6&>(s);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_any;
            v6.sin6_port = htons(static_cast<std::uint16_t>(port));
            length = sizeof v6;
        } else {
            // A machine without IPv6.
            fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            auto& v4 = reinterpret_cast<sockaddr_in&>(s);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_ANY);
            v4.sin_port = htons(static_cast<std::uint16_t>(port));
            length = sizeof v4;
        }
    } else {
        Address a;
        // resolve refuses port 0, so 1 stands in for "any port" during the lookup and the next
        // line puts 0 back, which also drops a port written in the address itself.
        if (!resolve(bind_address, port == 0 ? 1 : port, a, why)) return false;
        if (port == 0) a.port = 0;
        s = to_sockaddr(a, length);
        fd_ = socket(s.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    // send needs the family to decide whether an IPv4 address must be mapped.
    family_ = s.ss_family;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&s), length) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

int bound_port(int fd)
{
    sockaddr_storage s{};
    socklen_t length = sizeof s;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&s), &length) != 0) return 0;
    return to_address(s).port;
}

int Socket::port() const
{
    return bound_port(fd_);
}

bool Socket::send(const Address& to, const std::uint8_t* data, std::size_t size) const
{
    socklen_t length = 0;
    sockaddr_storage s = to_sockaddr(to, length);
    // to_sockaddr has made an AF_INET address here, which an IPv6 socket does not take, so the
    // mapped form replaces it along with its length.
    if (family_ == AF_INET6 && to.family == 4) {
        // A dual-stack socket reaches an IPv4 address as ::ffff:a.b.c.d.
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(to.port);
        v6.sin6_addr.s6_addr[10] = 0xff;
        v6.sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(v6.sin6_addr.s6_addr + 12, to.bytes.data(), 4);
        std::memcpy(&s, &v6, sizeof v6);
        length = sizeof v6;
    } else if (family_ == AF_INET && to.family == 6) {
        return false;
    }
    return sendto(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&s), length) ==
           static_cast<ssize_t>(size);
}

bool Socket::receive(std::uint8_t* data, std::size_t capacity, std::size_t& size, Address& from,
                     int timeout_ms) const
{
    pollfd p{fd_, POLLIN, 0};
    // poll would wait for ever on a negative timeout, so one counts as 0. A timeout and a failed
    // or interrupted poll both give false.
    if (poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms) <= 0) return false;
    sockaddr_storage s{};
    socklen_t length = sizeof s;
    // MSG_TRUNC makes the result the datagram's real length even when the buffer held less. `size`
    // can therefore exceed `capacity`, and the caller must limit it before reading the buffer.
    const ssize_t n = recvfrom(fd_, data, capacity, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&s), &length);
    if (n < 0) return false;
    from = to_address(s);
    if (from.family == 0) return false;
    size = static_cast<std::size_t>(n);
    return true;
}

bool ask(const Socket& socket, const Address& lobby, Message request, Message& answer, int limit_ms,
         int again_ms)
{
    // Set once, before the loop: the repeats carry the same nonce, so a late answer to an earlier
    // sending still counts.
    request.nonce = random_bits();
    const std::vector<std::uint8_t> bytes = write(request);
    const std::int64_t end = monotonic_ms() + limit_ms;
    // One byte more than a request, so that an overlong datagram shows. One of 200 bytes is passed
    // to read as 129, a wrong length, and not as a cut one of 128.
    std::uint8_t buffer[request_bytes + 1];
    while (monotonic_ms() < end) {
        socket.send(lobby, bytes.data(), bytes.size());
        // With the default limits a sending goes out about every 250 ms for 3000 ms, some 12 in
        // all; the last wait is cut off at the end. A failed send is simply tried again on the
        // next round.
        const std::int64_t again = std::min(end, monotonic_ms() + again_ms);
        for (std::int64_t now = monotonic_ms(); now < again; now = monotonic_ms()) {
            std::size_t size = 0;
            Address from;
            if (!socket.receive(buffer, sizeof buffer, size, from, static_cast<int>(again - now)))
                continue;
            std::string why;
            // The address and port must be the lobby's, and the nonce this request's. read may
            // already have written to `answer` when a later test fails, so `answer` holds a result
            // only when ask returns true.
            if (from == lobby && read(buffer, std::min(size, sizeof buffer), answer, why) &&
                !answer.request() && answer.nonce == request.nonce)
                return true;
        }
    }
    return false;
}

}  // namespace lobby
