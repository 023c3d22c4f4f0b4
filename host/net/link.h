// The link between the two machines of a game: a UDP socket, and the connect that agrees on
// what the game depends on and measures the round trip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/wire.h"
#include "socket.h"

namespace net {

namespace turn {
class Client;
}

// Nanoseconds on the machine's monotonic clock.
std::int64_t real_now_ns();
void sleep_real_ns(std::int64_t ns);

// What carries the datagrams of a game between the two machines: a UDP socket (Socket), or in
// the page a data channel to the other page. Datagrams may be lost, come twice or out of order;
// each comes whole or not at all.
class Datagrams {
public:
    virtual ~Datagrams() = default;
    virtual void send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const = 0;
    // Waits up to `timeout_ns` for one datagram. A longer one than max_datagram comes whole in
    // length (`size`) but only max_datagram + 1 of its bytes.
    virtual bool receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                         std::int64_t timeout_ns) const = 0;
};

class Socket : public Datagrams {
public:
    Socket();
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // Bound to every address, IPv6 and IPv4 both, on `port` (0: any free port).
    bool open(int port, std::string& why);
    void send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const override;
    bool receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                 std::int64_t timeout_ns) const override;
    int port() const;

    // From now on the datagrams of a peer heard through `relay` go back to it through the
    // relay, and the relay's own answers are taken here as nothing.
    void use_relay(std::unique_ptr<turn::Client> relay);
    turn::Client* relay() const { return relay_.get(); }

private:
    sockets::Handle handle_ = sockets::no_socket;
    bool ipv4_only_ = false;  // the machine has no IPv6
    std::unique_ptr<turn::Client> relay_;
    // The peers heard through the relay, the latest last.
    mutable std::vector<sockaddr_in6> relayed_;
};

// Addresses of either family, IPv4 as IPv6's mapped form (::ffff:a.b.c.d), so that one socket
// speaks both.
bool same_address(const sockaddr_in6& a, const sockaddr_in6& b);
// The IPv4 address `address` (host order) with `port`.
sockaddr_in6 ipv4(std::uint32_t address, int port);
// Whether `a` is an IPv4 address, and which (host order).
bool is_ipv4(const sockaddr_in6& a, std::uint32_t* address = nullptr);
int port_of(const sockaddr_in6& a);
// The address of `name` (a name or an address of either family) with `port`, an IPv4 one
// first; false with getaddrinfo's reason.
bool find_address(const std::string& name, int port, sockaddr_in6& out, std::string& why);
std::string address_text(const sockaddr_in6& a);

// What the connect agreed on.
struct Session {
    bool hosting = false;
    sockaddr_in6 peer{};
    std::uint32_t id = 0;
    std::uint8_t delay = 0;
    std::uint32_t clock_ms = 0;         // the host's time of day at the start
    std::optional<std::string> table;   // the host's hall of fame, none when it has no file
    int round_trip_ms = -1;             // measured by the joiner; -1 on the host
    std::uint64_t dropped = 0;          // datagrams refused while connecting
    std::uint32_t hellos = 0;           // the joiner's: the last hello's number it sent
    std::optional<sockaddr_in6> lobby;  // the lobby of a game by a code
    // The host's: the greeters it had welcomed when its joiner came, each with its session,
    // told that another machine joined first.
    std::vector<std::pair<sockaddr_in6, std::uint32_t>> turned_away;
};

// What the connect does beside the game's own datagrams: say what it refuses, keep up a
// conversation with a lobby on the same socket (`every` at least ten times a second), and take
// the datagrams that are not the game's (`other`: true when it took one, which then counts as
// nothing).
struct ConnectHooks {
    std::function<void(const std::string&)> told;
    std::function<void()> every;
    std::function<bool(const std::uint8_t*, std::size_t, const sockaddr_in6&)> other;
};

// The host: waits on `socket` for a joiner, compares each greeter's digests with `mine`, sends
// every greeter that matches a challenge no larger than its hello, then to each that echoes it
// the time of day and the hall of fame in `session`, and plays with the first whose input
// comes, which names the input delay; the others it has welcomed are told at once that another
// machine joined first. A greeter that differs is refused, counted and told in one line to
// `told`; a greeter that goes silent holds nothing, and the host goes on waiting until a joiner
// comes.
void host_game(const Datagrams& socket, const Digests& mine, Session& session,
               const ConnectHooks& hooks = {});
// The joiner: greets the host at `name`:`port`, measures the round trip and chooses the delay.
bool join_game(Socket& socket, const std::string& name, int port, const Digests& mine,
               Session& session, std::string& line, const ConnectHooks& hooks = {});
// The same, greeting the host at each of `addresses` (as a lobby told them) until one answers;
// `label` names the host in a line.
bool join_game(const Datagrams& socket, const std::vector<sockaddr_in6>& addresses,
               const std::string& label, const Digests& mine, Session& session, std::string& line,
               const ConnectHooks& hooks = {});

// Whether a datagram from `from` is a late part of the connect of `session`: on the host, a
// hello its joiner sent again before it heard the welcome; on the joiner, the welcome to one of
// its own hellos; on either, an empty datagram of the other's that opened a router, and
// whatever the lobby of a game by a code answers late. Such a datagram is neither taken nor
// refused.
bool connect_echo(const Session& session, const sockaddr_in6& from, const std::uint8_t* data,
                  std::size_t size);

// What a datagram that comes during the game is to the connect (connect_echo: an echo). On the
// host, a hello or an input of another greeter is refused, and answered that the host plays with
// another machine already (no larger than what came); on the joiner, the host's word that
// another machine joined first turns this one away.
enum class Late { game, echo, refused, turned_away };
Late late_connect(const Datagrams& socket, const Session& session, const sockaddr_in6& from,
                  const std::uint8_t* data, std::size_t size);
// What a joiner says when another machine joined the host first.
inline constexpr const char* joined_first = "another machine joined the host first: no game";

// What a refusal says of the host or the greeter: "runs another build of the game", ...
const char* mismatch(Verdict v);
// What a host says to a greeter with the digests `theirs`.
Verdict compare(const Digests& mine, const Digests& theirs);

// The input delay for a round trip: the frames a datagram needs to arrive, with room for jitter.
std::uint8_t delay_for_round_trip(int round_trip_ms);

}  // namespace net
