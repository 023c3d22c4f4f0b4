// The page's data channel to the other page, as datagrams. The page's script keeps the channel
// in Module.ruckonLink.channel and what came on it, oldest first, in Module.ruckonLink.queue.
#include "data_channel.h"

#include <emscripten.h>

#include <algorithm>

namespace net {

namespace {

// clang-format off
// A datagram to the other page; nothing when the channel is not open (as good as lost).
EM_JS(void, page_channel_send, (const std::uint8_t* data, int size), {
    const channel = Module.ruckonLink && Module.ruckonLink.channel;
    if (channel && channel.readyState == 'open') channel.send(HEAPU8.slice(data, data + size));
});

// The oldest datagram that came: its whole length, at most `room` of its bytes into `into`;
// -1 when none waits.
EM_JS(int, page_channel_take, (std::uint8_t * into, int room), {
    const queue = Module.ruckonLink && Module.ruckonLink.queue;
    if (!queue || !queue.length) return -1;
    const bytes = queue.shift();
    HEAPU8.set(bytes.subarray(0, Math.min(room, bytes.length)), into);
    return bytes.length;
});

// clang-format on

constexpr std::int64_t ms = 1'000'000;

}  // namespace

sockaddr_in6 DataChannel::other_page()
{
    // An address no socket has: the channel's other end.
    return ipv4(0, 1);
}

void DataChannel::send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const
{
    if (same_address(to, other_page()))
        page_channel_send(bytes.data(), static_cast<int>(bytes.size()));
}

bool DataChannel::receive(std::vector<std::uint8_t>& bytes, std::size_t& size, sockaddr_in6& from,
                          std::int64_t timeout_ns) const
{
    const std::int64_t until = real_now_ns() + std::max<std::int64_t>(0, timeout_ns);
    bytes.resize(max_datagram + 1);
    for (;;) {
        const int n = page_channel_take(bytes.data(), static_cast<int>(bytes.size()));
        if (n >= 0) {
            size = static_cast<std::size_t>(n);
            bytes.resize(std::min(size, bytes.size()));
            from = other_page();
            return true;
        }
        const std::int64_t left = until - real_now_ns();
        if (left <= 0) return false;
        // The browser's event loop runs meanwhile and queues what comes.
        sleep_real_ns(std::min(left, ms));
    }
}

}  // namespace net
