// The meeting of two machines through a lobby, on the game's own socket: the host asks for a
// code, says it, and keeps it while it waits, opening its router to the joiner the lobby names;
// the joiner gives the code and is told the host's addresses. Private to this folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link.h"
#include "lobby/protocol.h"

namespace net {

class Meeting {
public:
    explicit Meeting(Socket& socket) : socket_(socket) {}
    // Finds the lobby at `name`:`port` (IPv4). False with the line to say.
    bool find_lobby(const std::string& name, int port, std::string& line);
    const sockaddr_in6& lobby() const { return lobby_; }

    // The host: asks for a code; its text as shown in `code`.
    bool open(std::string& code, std::string& line);
    // While the host waits, at least ten times a second: a keep when one is due, and empty
    // datagrams to the joiner's addresses for a while after the lobby names them.
    void every();
    // A datagram from the lobby: taken (true), whatever it says.
    bool take(const std::uint8_t* data, std::size_t size, const sockaddr_in6& from);
    // The host's game has ended: the code is given back. While the game runs the host keeps it,
    // and opens its router to each watcher the lobby names.
    void close();
    // A line to say, once, when the lobby has forgotten the code.
    std::string note() { return std::exchange(note_, {}); }

    // The joiner: gives the code, and has the host's addresses, the one the lobby saw first.
    bool join(const std::string& code, std::vector<sockaddr_in6>& host, std::string& line);
    // The watcher: the same, for a host whose game may have begun.
    bool watch(const std::string& code, std::vector<sockaddr_in6>& host, std::string& line);

private:
    bool ask(lobby::Message request, lobby::Message& answer);
    bool find(lobby::Message::Kind kind, const std::string& code, std::vector<sockaddr_in6>& host,
              std::string& line);
    void take_relay();
    void send(lobby::Message m);

    Socket& socket_;
    sockaddr_in6 lobby_{};
    std::string lobby_text_;
    lobby::Code code_{};
    std::uint64_t token_ = 0;
    std::int64_t keep_every_ns_ = 1'000'000'000;
    std::int64_t next_keep_ns_ = 0;
    std::uint64_t nonce_ = 0;  // the last keep's
    std::vector<sockaddr_in6> joiner_;
    std::int64_t punch_until_ns_ = 0, next_punch_ns_ = 0;
    std::optional<lobby::Address> relayed_;  // the host's address on the relay
    bool forgotten_ = false;
    std::string note_;
};

// The machine's own IPv4 addresses but the loopback, at most `lobby::max_locals`, with `port`.
std::vector<lobby::Address> own_addresses(int port);

}  // namespace net
