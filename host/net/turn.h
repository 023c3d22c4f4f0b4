// A client of the standard relay protocols on the game's own socket: a binding request that
// tells the address a router gives the socket, and an allocation on a relay server (long-term
// credentials, the server's realm and nonce) through which the game's datagrams go to a peer and
// come back from it, each wrapped in the protocol's indications. Private to this folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link.h"

namespace net::turn {

struct Credentials {
    std::string username;
    std::string password;
};

// Whether a datagram is one of the protocol's (its magic cookie), not the game's.
bool is_stun(const std::uint8_t* data, std::size_t size);

// The address `server` sees the socket's datagrams come from; false with the line to say.
bool binding(const Socket& socket, const sockaddr_in6& server, sockaddr_in6& mapped,
             std::string& line);

class Client {
public:
    Client(const Socket& socket, const sockaddr_in6& server, Credentials credentials)
        : socket_(socket), server_(server), credentials_(std::move(credentials))
    {
    }
    // Asks the server for a relayed address; false with the line to say.
    bool allocate(std::string& line);
    const sockaddr_in6& relayed() const { return relayed_; }
    const sockaddr_in6& mapped() const { return mapped_; }
    const sockaddr_in6& server() const { return server_; }
    // Lets the datagrams of `peer`'s address (any port) reach the relayed address.
    bool permit(const sockaddr_in6& peer, std::string& line);
    // The same, not waiting for the answer (which the socket takes as nothing), once the
    // allocation is made.
    void permit_soon(const sockaddr_in6& peer);
    // `bytes` to `peer` through the relay.
    void send(const sockaddr_in6& peer, const std::vector<std::uint8_t>& bytes) const;
    // A datagram from the server: true when it carried a peer's datagram, given in `bytes`
    // with the peer in `peer`.
    bool unwrap(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& bytes,
                sockaddr_in6& peer) const;
    // From time to time: the allocation and the permissions refreshed before they lapse.
    void every();
    // An answer of the server's to what was sent without waiting: when the server's nonce has
    // gone stale, the new one is taken and the refresh and the permissions sent again with it.
    void take_answer(const std::uint8_t* data, std::size_t size);

private:
    // `peers` go in as the protocol's peer addresses, XORed with each message's transaction.
    bool request(std::uint16_t type, std::vector<std::uint8_t> attributes,
                 const std::vector<sockaddr_in6>& peers, std::vector<std::uint8_t>& answer,
                 std::string& line);
    void send_signed(std::uint16_t type, std::vector<std::uint8_t> attributes,
                     const std::vector<sockaddr_in6>& peers = {}) const;
    void note_permitted(const sockaddr_in6& peer);

    const Socket& socket_;
    sockaddr_in6 server_;
    Credentials credentials_;
    std::string realm_, nonce_;
    sockaddr_in6 relayed_{}, mapped_{};
    std::vector<sockaddr_in6> permitted_;
    std::int64_t refresh_due_ns_ = 0, permit_due_ns_ = 0;
};

}  // namespace net::turn
