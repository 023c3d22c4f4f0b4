// A relay between the two machines of a game on 127.0.0.1, standing in for a network: each
// datagram waits 40 ms +- 10 (so some overtake others) and 5 % are lost, each way. It can also
// spoil the host's inputs on their way to the joiner, and send noise from a third socket.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace net_tests {

struct RelayOptions {
    int delay_ms = 40;
    int jitter_ms = 10;
    double loss = 0.05;
    unsigned seed = 1997;
    // From this many milliseconds after the first datagram on, every press of Up in the host's
    // inputs reaches the joiner as a press of Down; -1 never.
    int spoil_after_ms = -1;
    // Datagrams of noise sent to both machines from a third socket once the game runs, three a
    // millisecond: bytes at random, datagrams of ours with another session, and copies of the
    // game's own with their inputs changed.
    int noise = 0;
};

class Relay {
public:
    // Relays between the joiner, which joins port(), and the host on `host_port`.
    Relay(int host_port, RelayOptions options);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }
    // The first frame the joiner certainly took spoilt, -1 while none.
    std::int64_t first_spoilt_frame() const { return first_spoilt_; }
    int noise_sent() const { return noise_sent_; }

private:
    void run();

    RelayOptions options_;
    int front_ = -1;  // the joiner's side
    int back_ = -1;   // the host's side
    int third_ = -1;  // the noise
    int port_ = 0;
    sockaddr_in host_{};
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> first_spoilt_{-1};
    std::atomic<int> noise_sent_{0};
    std::thread thread_;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
int free_udp_port();

// A UDP port on 127.0.0.1 held by a socket that never answers, so that no other test's
// machine can take it while a test counts on its silence.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace net_tests
