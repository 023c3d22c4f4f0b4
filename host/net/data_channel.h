// The page's side of the datagrams: a data channel to the other page (unordered, never sent
// again), which the page's script opens and whose messages it queues; the program takes them
// from the queue while it sleeps in the browser's event loop. Private to this folder, built in
// the page only.
#pragma once

#include <netinet/in.h>

#include "link.h"

namespace net {

class DataChannel final : public Datagrams {
public:
    // Where the other page's datagrams come from, and where this one's go: the channel has one
    // other end, which the connect names by this address.
    static sockaddr_in6 other_page();
    void send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const override;
    bool receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                 std::int64_t timeout_ns) const override;
};

}  // namespace net
