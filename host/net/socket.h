// What the link, the relay's client, the meeting and the cookies need of the machine's network,
// the one small layer of the platform's sockets in this folder: POSIX's (socket_posix.cpp) or,
// in the Windows build, Winsock's (windows/host/socket_windows.cpp). Addresses are IPv6's
// sockaddr_in6, IPv4 in its mapped form (::ffff:a.b.c.d), as both platforms name them.
// Private to this folder.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net::sockets {

// The platform's handle of a socket: a file descriptor, or a Winsock SOCKET.
using Handle = std::intptr_t;
inline constexpr Handle no_socket = -1;

// A UDP socket bound to every address on `port` (0: any free port), IPv6 and IPv4 both; on a
// machine without IPv6, IPv4 alone (`ipv4_only`). False with the reason in `why`; a socket that
// was made but not bound is closed.
bool open_udp(int port, Handle& handle, bool& ipv4_only, std::string& why);
void close(Handle handle);
// The port the socket is bound to; 0 when it cannot be told.
int local_port(Handle handle);
// Sends without waiting: a datagram that cannot go now is dropped. An IPv6 address is dropped
// on a socket of IPv4 alone.
void send_to(Handle handle, bool ipv4_only, const sockaddr_in6& to, const std::uint8_t* data,
             std::size_t size);
// Waits up to `timeout_ns` for one datagram and reads at most `capacity` of its bytes into
// `data`. Its whole length, however long it was, or -1 when none came in time (or it came from
// an address of neither family).
long long receive_from(Handle handle, std::uint8_t* data, std::size_t capacity, sockaddr_in6& from,
                       std::int64_t timeout_ns);
// The addresses of `name` (a name or a numeric address of either family) with `port`, IPv4's
// mapped; false with the resolver's reason.
bool resolve(const std::string& name, int port, std::vector<sockaddr_in6>& out, std::string& why);
// The machine's own IPv4 addresses (host order), every interface's, loopback's too.
std::vector<std::uint32_t> interface_ipv4s();
// `size` bytes from the system's source of randomness.
void random_bytes(void* out, std::size_t size);

}  // namespace net::sockets
