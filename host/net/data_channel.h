// The page's side of the datagrams: a data channel to the other page (unordered, never sent
// again), and on the host's page one to each page that watches, which the page's script opens
// and whose messages it queues; the program takes them from the queue while it sleeps in the
// browser's event loop. Each channel stands for an address of its own. Private to this folder,
// built in the page only.
#pragma once

#include <netinet/in.h>

#include "link.h"

namespace net {

class DataChannel final : public Datagrams {
public:
    // Where the other page's datagrams come from, and where this one's go: the channel has one
    // other end, which the connect names by this address.
    static sockaddr_in6 other_page();
    // The address of channel `id` (0: the other page's; 1 on: the watchers', numbered by the
    // page's script).
    static sockaddr_in6 channel(int id);
    void send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const override;
    bool receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                 std::int64_t timeout_ns) const override;
};

}  // namespace net
