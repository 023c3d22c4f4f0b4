// Watchers of a game on two machines. The host keeps every sure frame's input, the host's and
// the joiner's, from the first on, and streams them to the machines that watch; a watcher runs a
// PC of its own from them. A watcher gives no input: the host takes nothing from it but how far
// it has come. Private to this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cookie.h"
#include "link.h"
#include "net/wire.h"

namespace net {

// Machines that may watch one game at once; one more is told the host is busy.
inline constexpr std::size_t max_watchers = 16;
// A watcher the host has not heard for this long has gone.
inline constexpr std::int64_t watcher_silence_ns = 5'000'000'000;
// Frames the host sends a watcher beyond those the watcher has said it holds.
inline constexpr std::uint32_t watch_window = 4096;

// Every sure frame's input in order, from frame 1 on, kept small: a frame with no input takes two
// bytes.
class InputLog {
public:
    void add(const FrameInput& host, const FrameInput& joiner);
    std::uint32_t frames() const { return frames_; }
    // Frame `f` (1 to frames()), the host's and the joiner's.
    void frame(std::uint32_t f, FrameInput& host, FrameInput& joiner) const;
    std::size_t bytes() const { return bytes_.size() + marks_.size() * sizeof(std::uint32_t); }

private:
    static constexpr std::uint32_t mark_every = 64;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> marks_;  // where frames 1, 1 + mark_every, ... start
    std::uint32_t frames_ = 0;
};

// The host's side.
class Watchers {
public:
    using Send = std::function<void(const sockaddr_in6&, const std::vector<std::uint8_t>&)>;
    // What the game depends on, and the start data every watcher is sent first.
    Watchers(const Digests& mine, std::uint32_t clock_ms, std::optional<std::string> table,
             Send send);

    // A frame is sure: both machines' input for it, as they gave it.
    void sure(const FrameInput& host, const FrameInput& joiner) { log_.add(host, joiner); }
    // A watch datagram from `from`: answered with a challenge no larger than it, until it echoes
    // the host's word for its address; a watcher's digests that differ are refused. Datagrams
    // of other kinds are not taken (false).
    bool take(const Datagram& d, std::size_t size, const sockaddr_in6& from, std::int64_t now_ns);
    // What is due to each watcher: the frames after those it has, a bounded part at a time, and
    // those it has not said it holds again after a while. Silent watchers are forgotten.
    void send_due(std::int64_t now_ns);
    // The game has ended at the last sure frame: every watcher is told.
    void ended(std::int64_t now_ns);

    std::size_t count() const { return watchers_.size(); }
    // Whether a watcher does not yet hold every sure frame.
    bool behind() const;
    const InputLog& log() const { return log_; }

private:
    struct Watcher {
        sockaddr_in6 from;
        std::int64_t heard_ns = 0;
        std::uint32_t holds = 0;        // frames it says it holds
        std::uint32_t sent = 0;         // frames sent to it, from the first on
        std::int64_t moved_ns = 0;      // when `holds` last moved or the frames were sent again
        std::int64_t told_end_ns = -1;  // when it was last told of the game's end
    };
    void send_to(Watcher& w, std::int64_t now_ns);

    Digests mine_;
    std::uint32_t clock_ms_;
    std::optional<std::string> table_;
    Send send_;
    Cookies cookies_;
    InputLog log_;
    std::vector<Watcher> watchers_;
    bool ended_ = false;
};

// The watcher's side: what the host has streamed.
struct Watched {
    std::uint32_t clock_ms = 0;
    std::optional<std::string> table;
    std::map<std::int64_t, FrameInput> host, joiner;  // frames held and not yet given
    std::uint32_t holds = 0;                          // frames held, from the first on
    std::uint32_t through = 0;                        // the host's last sure frame
    bool ended = false;                               // and its game ended there
    std::int64_t heard_ns = 0;
    std::uint64_t cookie = 0;
    // Takes a stream datagram's frames that follow those held; false when it is not one.
    bool take(const Datagram& d, std::int64_t now_ns);
};

// The watcher greets the host at each of `addresses` until one answers, then that one alone
// (`host`), until it has the start data (then true), saying its digests; false with the line to
// say when the host refuses, or does not answer for 10 s. Once the host has answered, it waits
// for the game to begin as long as it takes, telling `told` once.
bool watch_game(const Datagrams& socket, const std::vector<sockaddr_in6>& addresses,
                const std::string& label, const Digests& mine, Watched& watched, sockaddr_in6& host,
                std::string& line, const ConnectHooks& hooks = {});
// What a watcher plays by once it has the start data from `host`: the host's time of day and hall
// of fame, and the rest of the session as for a machine that gives no input.
void watch_session(Session& session, const Watched& watched, const sockaddr_in6& host);
// The watch datagram that says how far the watcher has come: it holds the frames up to `holds`.
std::vector<std::uint8_t> watch_datagram(const Digests& mine, std::uint64_t cookie,
                                         std::uint32_t holds);

}  // namespace net
