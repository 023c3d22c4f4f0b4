// The relay of the tests of a game on two machines.
#include "relay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/wire.h"

namespace net_tests {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Port 0 leaves the choice of a free port to the kernel, which is why port_of has to ask for the
// number afterwards. A failure to open or bind throws, so callers never get a negative descriptor.
int udp_socket(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("the relay cannot open a UDP socket");
    return fd;
}

int port_of(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

void send_to(int fd, const sockaddr_in& to, const Bytes& b)
{
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

struct Pending {
    int from_fd;
    sockaddr_in to;
    Bytes bytes;
};

}  // namespace

// Binds a port of the kernel's choosing, reads its number, then closes the socket so that the
// caller's own program can bind it.
int free_udp_port()
{
    const int fd = udp_socket(0);
    const int port = port_of(fd);
    close(fd);
    return port;
}

// fd_ is declared before port_ in the class, so the socket is already bound when port_of reads it;
// the order of those fields matters.
SilentPort::SilentPort() : fd_(udp_socket(0)), port_(port_of(fd_)) {}

SilentPort::~SilentPort()
{
    close(fd_);
}

Relay::Relay(int host_port, RelayOptions options) : options_(options)
{
    front_ = udp_socket(0);
    back_ = udp_socket(0);
    third_ = udp_socket(0);
    port_ = port_of(front_);
    host_.sin_family = AF_INET;
    host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    host_.sin_port = htons(static_cast<std::uint16_t>(host_port));
    // Started last, because run() reads the sockets and host_ without a lock.
    thread_ = std::thread([this] { run(); });
}

Relay::~Relay()
{
    // The thread must have ended before the sockets close, since run() still polls and sends on
    // them. It sees stop_ after a poll of at most about 1 ms.
    stop_ = true;
    thread_.join();
    close(front_);
    close(back_);
    close(third_);
}

// One thread does it all: each turn takes at most one datagram per side, queues it under the time
// it falls due, sends what is due, then adds noise. The queue and the joiner's address are its
// locals; only the atomics are shared with the test.
void Relay::run()
{
    std::mt19937 random(options_.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> jitter(-options_.jitter_ms * 1000,
                                              options_.jitter_ms * 1000);
    std::multimap<Clock::time_point, Pending> queue;
    sockaddr_in joiner{};
    bool have_joiner = false, started = false;
    Clock::time_point first{}, next_noise{};
    std::int64_t clean_through = 0;  // the last frame the joiner was sent unspoilt
    std::uint32_t session = 0;
    Bytes sample;  // one of the host's input datagrams, for the noise
    Bytes buffer(2048);

    auto schedule = [&](int from_fd, const sockaddr_in& to, Bytes bytes) {
        if (chance(random) < options_.loss) return;
        // With 40 ms and a jitter of 10, a datagram arriving at 0 ms may leave at 50 while one
        // arriving at 5 leaves at 35, and so overtakes it.
        const auto due = Clock::now() + std::chrono::milliseconds(options_.delay_ms) +
                         std::chrono::microseconds(jitter(random));
        queue.emplace(due, Pending{from_fd, to, std::move(bytes)});
    };

    // The host's inputs to the joiner, with Up pressed turned into Down once spoiling is on.
    auto spoil = [&](Bytes& bytes) {
        net::Datagram d;
        std::string why;
        // What cannot be decoded travels on unchanged.
        if (!net::read(bytes.data(), bytes.size(), d, why)) return;
        if (d.kind == net::Datagram::Kind::welcome) session = d.session;
        if (d.kind != net::Datagram::Kind::input) return;
        // Copied before any spoiling, so the noise is built from the host's own inputs.
        sample = bytes;
        // Ten as the first frame and three frames give 12; the wide type lets an empty list give
        // first_frame - 1 without wrapping.
        const std::int64_t last = d.first_frame + static_cast<std::int64_t>(d.frames.size()) - 1;
        const bool on = options_.spoil_after_ms >= 0 &&
                        Clock::now() - first > std::chrono::milliseconds(options_.spoil_after_ms);
        if (!on) {
            clean_through = std::max(clean_through, last);
            return;
        }
        for (std::size_t i = 0; i < d.frames.size(); ++i)
            for (net::Event& e : d.frames[i])
                if (e.kind == net::Event::Kind::press && e.a == 72) {
                    e.a = 80;
                    const std::int64_t f = d.first_frame + static_cast<std::int64_t>(i);
                    // A frame already sent clean may have been taken clean, so it does not count.
                    // With clean_through at 50 and presses in frames 49 and 52, only 52 is
                    // recorded; the smallest such frame is kept.
                    if (f > clean_through && (first_spoilt_ < 0 || f < first_spoilt_))
                        first_spoilt_ = f;
                }
        bytes = net::write(d);
    };

    auto noise = [&](int n) {
        Bytes b;
        switch (n % 3) {
            case 0: {  // bytes at random, some of them beyond the longest datagram
                b.resize(std::uniform_int_distribution<std::size_t>(0, 1400)(random));
                for (auto& c : b) c = static_cast<std::uint8_t>(random());
                if (b.size() > 4 && n % 2) b[0] = 'R', b[1] = 'K', b[2] = '9', b[3] = '7';
                break;
            }
            case 1: {  // ours, well formed, of another session
                net::Datagram d;
                d.kind = net::Datagram::Kind::input;
                // The offset is 1 to 1000, so this never equals the real session.
                d.session = session + 1 + static_cast<std::uint32_t>(random() % 1000);
                d.delay = static_cast<std::uint8_t>(1 + random() % net::max_delay);
                d.first_frame = 1 + static_cast<std::uint32_t>(random() % 100000);
                d.frames = {{{net::Event::Kind::press, 1, 0}}};
                b = net::write(d);
                break;
            }
            default: {  // the game's own, from another address, its inputs changed
                net::Datagram d;
                std::string why;
                if (!net::read(sample.data(), sample.size(), d, why)) return;
                for (net::FrameInput& f : d.frames) f = {{net::Event::Kind::press, 1, 0}};
                b = net::write(d);
                break;
            }
        }
        // Kind goes by n % 3 and receiver by n % 2, so six in a row bring each kind to each
        // machine. Noise skips the queue: it is neither delayed nor lost.
        send_to(third_, n % 2 ? host_ : joiner, b);
        ++noise_sent_;
    };

    while (!stop_) {
        pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
        poll(fds, 2, 1);
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fds[side].fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            Bytes bytes(buffer.begin(), buffer.begin() + n);
            if (!started) {
                started = true;
                first = Clock::now();
            }
            if (side == 0) {
                joiner = from;
                have_joiner = true;
                // Sent from back_, so the host sees that socket as its joiner and answers to it.
                // In the same way the joiner hears only from front_, apart from noise.
                schedule(back_, host_, std::move(bytes));
            } else if (have_joiner) {
                // Until the joiner has spoken there is no address to send to, and the host's
                // datagrams are dropped.
                spoil(bytes);
                schedule(front_, joiner, std::move(bytes));
            }
        }
        const auto now = Clock::now();
        while (!queue.empty() && queue.begin()->first <= now) {
            const Pending& p = queue.begin()->second;
            send_to(p.from_fd, p.to, p.bytes);
            queue.erase(queue.begin());
        }
        // A sample exists only once the joiner is known, so noise has both addresses. With a limit
        // of 4, three go out now and one at least a millisecond later.
        if (!sample.empty() && now >= next_noise) {
            for (int i = 0; i < 3 && noise_sent_ < options_.noise; ++i) noise(noise_sent_);
            next_noise = now + std::chrono::milliseconds(1);
        }
    }
}

}  // namespace net_tests
