// The UDP socket of a game on two machines, which a relay can carry too, and a host found by
// its name; over the platform's sockets (socket.h).
#include <algorithm>

#include "link.h"
#include "turn.h"

namespace net {

Socket::Socket() = default;

Socket::~Socket()
{
    relay_.reset();
    sockets::close(handle_);
}

void Socket::use_relay(std::unique_ptr<turn::Client> relay)
{
    relay_ = std::move(relay);
}

bool Socket::open(int port, std::string& why)
{
    return sockets::open_udp(port, handle_, ipv4_only_, why);
}

int Socket::port() const
{
    return sockets::local_port(handle_);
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
    sockets::send_to(handle_, ipv4_only_, to, bytes.data(), bytes.size());
}

bool Socket::receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                     std::int64_t timeout_ns) const
{
    bytes.resize(max_datagram + 1);
    const long long n =
        sockets::receive_from(handle_, bytes.data(), bytes.size(), from, timeout_ns);
    if (n < 0) return false;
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
    std::vector<sockaddr_in6> found;
    if (!sockets::resolve(name, port, found, why)) return false;
    const auto v4 =
        std::find_if(found.begin(), found.end(), [](const sockaddr_in6& a) { return is_ipv4(a); });
    out = v4 != found.end() ? *v4 : found.front();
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
