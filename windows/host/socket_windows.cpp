// The network room's sockets over Winsock (host/net/socket.h): the same datagrams as POSIX's,
// with Winsock's differences kept here. Winsock starts once, at the first socket or name asked
// for. A socket of both families is an IPv6 socket with IPV6_V6ONLY off, as on Linux, where
// Windows' default is on. A datagram longer than the buffer is read into one as long as any
// datagram, so that its length is known as with POSIX's MSG_TRUNC. A datagram that came back
// refused (the other's port closed) resets nothing, as on POSIX, where a socket not connected
// hears no such refusal.
#include <winsock2.h>
#include <ws2tcpip.h>
// After Winsock's: the interfaces' addresses, the vendor's controls, the random source.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <mstcpip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "socket_addresses.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace net::sockets {

namespace {

// The largest datagram UDP carries.
constexpr std::size_t largest_datagram = 65536;

SOCKET of(Handle handle)
{
    return static_cast<SOCKET>(handle);
}

// Turns a Winsock or system error code into one line without its final full stop, ready to put
// inside a longer message. A code the system has no text for still yields its number.
std::string reason(int code)
{
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and stores its
    // address in `text`, hence the cast of a pointer to a pointer. The copy in `out` must be made
    // before LocalFree.
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = text ? text : "Winsock error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

bool started(std::string& why)
{
    // The static's initialiser runs once, even with several threads calling, and its result is
    // kept: after a failed start each later call fails with the same reason. WSAStartup returns
    // its error directly, so WSAGetLastError is not asked.
    static const int code = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (code != 0) why = reason(code);
    return code == 0;
}

// True for an IPv4 address in its IPv6 form: ten zero bytes, two of 0xff, then the four IPv4 bytes
// that send_to takes out.
bool is_mapped(const sockaddr_in6& a)
{
    const unsigned char* b = a.sin6_addr.s6_addr;
    return std::all_of(b, b + 10, [](unsigned char v) { return v == 0; }) && b[10] == 0xff &&
           b[11] == 0xff;
}

SOCKET udp_socket(int family)
{
    const SOCKET s = WSASocketW(family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // Returned at once, so that open_udp can still read the cause with WSAGetLastError.
    if (s == INVALID_SOCKET) return s;
    // Nonblocking, because select may report a datagram that is gone by the time recvfrom asks for
    // it; the call then fails instead of hanging past the timeout.
    u_long nonblocking = 1;
    ioctlsocket(s, FIONBIO, &nonblocking);
    BOOL report_refusals = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report_refusals, sizeof report_refusals, nullptr, 0, &returned,
             nullptr, nullptr);
    return s;
}

}  // namespace

// Tries one socket for both families first and falls back to IPv4 only where the system has no
// IPv6. Port 0 lets the system choose; local_port then tells which it took.
bool open_udp(int port, Handle& handle, bool& ipv4_only, std::string& why)
{
    if (!started(why)) return false;
    ipv4_only = false;
    SOCKET s = udp_socket(AF_INET6);
    if (s != INVALID_SOCKET) {
        DWORD both = 0;
        // Must come before bind, after which the option can no longer be changed.
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&both), sizeof both);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<u_short>(port));
        // Stored before bind, so after a failed bind the caller still holds the open socket and
        // can close it.
        handle = static_cast<Handle>(s);
        if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
        why = reason(WSAGetLastError());
        return false;
    }
    // Only a missing address family leads to the IPv4 attempt; another error, such as running out
    // of sockets, is reported as it is.
    if (const int e = WSAGetLastError(); e != WSAEAFNOSUPPORT) {
        why = reason(e);
        return false;
    }
    ipv4_only = true;
    s = udp_socket(AF_INET);
    if (s == INVALID_SOCKET) {
        why = reason(WSAGetLastError());
        return false;
    }
    handle = static_cast<Handle>(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        why = reason(WSAGetLastError());
        return false;
    }
    return true;
}

void close(Handle handle)
{
    if (handle != no_socket) closesocket(of(handle));
}

// The bound port in host byte order, or 0 if the socket can't be asked.
int local_port(Handle handle)
{
    sockaddr_storage a{};
    int len = sizeof a;
    if (getsockname(of(handle), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

void send_to(Handle handle, bool ipv4_only, const sockaddr_in6& to, const std::uint8_t* data,
             std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (ipv4_only) {
        // An IPv4 socket can't reach a true IPv6 address, so the datagram is dropped silently.
        if (!is_mapped(to)) return;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        std::memcpy(&v4.sin_addr, &to.sin6_addr.s6_addr[12], 4);
        // Copied without conversion, as both structures hold the port in network byte order.
        v4.sin_port = to.sin6_port;
        sendto(of(handle), bytes, static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&v4),
               sizeof v4);
        return;
    }
    sendto(of(handle), bytes, static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

// Returns the datagram's full length, which may exceed `capacity`; only the first `capacity` bytes
// are then copied. 0 is an empty datagram, and -1 means timeout, error or a source that sender()
// turns down.
long long receive_from(Handle handle, std::uint8_t* data, std::size_t capacity, sockaddr_in6& from,
                       std::int64_t timeout_ns)
{
    // Rounded up, so a wait of 1 ns becomes 1 us rather than a mere poll; 1500 ns becomes 2 us. A
    // negative timeout counts as 0.
    const std::int64_t wait_us = std::max<std::int64_t>(0, (timeout_ns + 999) / 1000);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(of(handle), &readable);
    timeval wait{static_cast<long>(wait_us / 1'000'000), static_cast<long>(wait_us % 1'000'000)};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return -1;
    // Read whole, so that the datagram's length is known however long it was.
    thread_local std::vector<char> whole(largest_datagram);
    sockaddr_storage got{};
    int len = sizeof got;
    const int n = recvfrom(of(handle), whole.data(), static_cast<int>(whole.size()), 0,
                           reinterpret_cast<sockaddr*>(&got), &len);
    if (n < 0) return -1;
    if (!sender(got, static_cast<std::size_t>(len), from)) return -1;
    std::memcpy(data, whole.data(), std::min(static_cast<std::size_t>(n), capacity));
    return n;
}

bool resolve(const std::string& name, int port, std::vector<sockaddr_in6>& out, std::string& why)
{
    if (!started(why)) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // getaddrinfo returns its error code, which on Windows is a Winsock code that reason() can put
    // into words.
    if (const int e = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found);
        e != 0 || !found) {
        why = reason(e);
        return false;
    }
    out = addresses_of(found);
    freeaddrinfo(found);
    if (out.empty()) why = reason(WSAEAFNOSUPPORT);
    return !out.empty();
}

std::vector<std::uint32_t> interface_ipv4s()
{
    std::vector<std::uint32_t> out;
    ULONG length = 16 * 1024;
    std::vector<std::uint8_t> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into `length`, and the next try uses it. The
    // tries are bounded because the adapters can change between two calls.
    for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(length);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &length);
    }
    if (result != NO_ERROR) return out;
    // The list's links point into `buffer`, which must stay alive and unresized during the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = adapter->FirstUnicastAddress; u; u = u->Next) {
            if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
            sockaddr_in v4{};
            std::memcpy(&v4, u->Address.lpSockaddr, sizeof v4);
            // Host byte order: the bytes 10, 0, 0, 1 become 0x0A000001.
            out.push_back(ntohl(v4.sin_addr.s_addr));
        }
    }
    return out;
}

void random_bytes(void* out, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        // BCryptGenRandom takes a 32-bit length, so a larger request goes in pieces of at most 1
        // MiB.
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
        // The position moves on only after success, so a return means that the whole buffer was
        // filled.
        if (BCryptGenRandom(nullptr, p, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) {
            p += n;
            size -= n;
        }
    }
}

}  // namespace net::sockets
