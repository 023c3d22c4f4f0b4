// The page's data channels, as datagrams. The page's script keeps the channel to the other page
// in Module.ruckonLink.channel, those to the watchers in Module.ruckonLink.watchers by their
// numbers, and what came on any, oldest first with the channel's number (0 for the other
// page's), in Module.ruckonLink.queue.
#include "data_channel.h"

#include <emscripten.h>

#include <algorithm>

namespace net {

namespace {

// clang-format off
// A datagram on channel `id`; nothing when that channel is not open (as good as lost).
EM_JS(void, page_channel_send, (int id, const std::uint8_t* data, int size), {
    const link = Module.ruckonLink;
    const channel = link && (id == 0 ? link.channel : link.watchers && link.watchers.get(id));
    if (channel && channel.readyState == 'open') channel.send(HEAPU8.slice(data, data + size));
});

// The oldest datagram that came: its whole length, at most `room` of its bytes into `into`, its
// channel's number into `id`; -1 when none waits.
EM_JS(int, page_channel_take, (std::uint8_t * into, int room, int* id), {
    const queue = Module.ruckonLink && Module.ruckonLink.queue;
    if (!queue || !queue.length) return -1;
    const [from, bytes] = queue.shift();
    HEAPU8.set(bytes.subarray(0, Math.min(room, bytes.length)), into);
    HEAP32[id >> 2] = from;
    return bytes.length;
});

// clang-format on

constexpr std::int64_t ms = 1'000'000;

}  // namespace

sockaddr_in6 DataChannel::other_page()
{
    return channel(0);
}

sockaddr_in6 DataChannel::channel(int id)
{
    // Addresses no socket has: 0.0.0.0 and the channel's number after 1 as the port.
    return ipv4(0, 1 + id);
}

void DataChannel::send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const
{
    std::uint32_t address = 1;
    const int id = port_of(to) - 1;
    if (is_ipv4(to, &address) && address == 0 && id >= 0)
        page_channel_send(id, bytes.data(), static_cast<int>(bytes.size()));
}

bool DataChannel::receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                          std::int64_t timeout_ns) const
{
    const std::int64_t until = real_now_ns() + std::max<std::int64_t>(0, timeout_ns);
    bytes.resize(max_datagram + 1);
    for (;;) {
        int id = 0;
        const int n = page_channel_take(bytes.data(), static_cast<int>(bytes.size()), &id);
        if (n >= 0) {
            size = static_cast<std::size_t>(n);
            bytes.resize(std::min(size, bytes.size()));
            from = channel(id);
            return true;
        }
        const std::int64_t left = until - real_now_ns();
        if (left <= 0) return false;
        // The browser's event loop runs meanwhile and queues what comes.
        sleep_real_ns(std::min(left, ms));
    }
}

}  // namespace net
