// The connect of a game on two machines, over whatever carries its datagrams, and the
// machine's real time.
#include "link.h"

#include "cookie.h"

#include <time.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>

namespace net {

namespace {

constexpr std::int64_t ms = 1'000'000;
// How long the joiner greets an unanswering host, and the host waits for its first input.
constexpr std::int64_t connect_limit_ns = 10'000 * ms;
constexpr int round_trip_samples = 5;
constexpr std::int64_t hello_every_ns = 30 * ms;
// A greeter the host has not heard for this long has gone; a joiner greets every 30 ms and
// then sends its inputs.
constexpr std::int64_t greeter_silence_ns = 3'000 * ms;
// Greeters the host waits on at once, and refusals it remembers having said.
constexpr std::size_t max_greeters = 8;
constexpr std::size_t max_said = 16;

// Zero is drawn again because a hello carries session 0, so 0 can never name a game.
std::uint32_t fresh_session_id()
{
    std::random_device device;
    std::uint32_t id = 0;
    while (id == 0) id = device();
    return id;
}

// The host only echoes this reading, so the two machines' clocks need not agree.
std::uint64_t now_us()
{
    return static_cast<std::uint64_t>(real_now_ns() / 1000);
}

}  // namespace

const char* mismatch(Verdict v)
{
    switch (v) {
        case Verdict::build:
            return "runs another build of the game";
        case Verdict::settings:
            return "has other settings of those that travel with a recording or another "
                   "RUCKON_NET_MODE";
        case Verdict::music:
            return "has another music choice (ruckon.cfg)";
        case Verdict::busy:
            return "is playing with another machine already";
        case Verdict::welcome:
            break;
    }
    return "";
}

// The first difference found is the one reported, in the order build, settings, music. Busy never
// comes from here: host_game sets it itself.
Verdict compare(const Digests& mine, const Digests& theirs)
{
    if (mine.build != theirs.build) return Verdict::build;
    if (mine.settings != theirs.settings) return Verdict::settings;
    if (mine.music != theirs.music) return Verdict::music;
    return Verdict::welcome;
}

std::int64_t real_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void sleep_real_ns(std::int64_t ns)
{
    if (ns <= 0) return;
#ifdef __EMSCRIPTEN__
    // The page sleeps in the browser's event loop, which meanwhile fills the data channel's
    // queue.
    emscripten_sleep(static_cast<unsigned>((ns + ms - 1) / ms));
    return;
#endif
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

bool same_address(const sockaddr_in6& a, const sockaddr_in6& b)
{
    return std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0 &&
           a.sin6_port == b.sin6_port;
}

sockaddr_in6 ipv4(std::uint32_t address, int port)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    a.sin6_addr.s6_addr[10] = a.sin6_addr.s6_addr[11] = 0xff;
    for (int i = 0; i < 4; ++i)
        a.sin6_addr.s6_addr[12 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    return a;
}

bool is_ipv4(const sockaddr_in6& a, std::uint32_t* address)
{
    // ::ffff:a.b.c.d: ten bytes of zero, two of ones, the IPv4 address.
    const std::uint8_t* b = a.sin6_addr.s6_addr;
    if (std::any_of(b, b + 10, [](std::uint8_t v) { return v != 0; }) || b[10] != 0xff ||
        b[11] != 0xff)
        return false;
    if (address) {
        *address = 0;
        for (int i = 0; i < 4; ++i) *address = *address << 8 | b[12 + i];
    }
    return true;
}

int port_of(const sockaddr_in6& a)
{
    return ntohs(a.sin6_port);
}

std::string address_text(const sockaddr_in6& a)
{
    char text[INET6_ADDRSTRLEN] = "?";
    const std::string port = ":" + std::to_string(ntohs(a.sin6_port));
    if (is_ipv4(a)) {
        inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text, sizeof text);
        return text + port;
    }
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]" + port;
}

bool connect_echo(const Session& session, const sockaddr_in6& from, const std::uint8_t* data,
                  std::size_t size)
{
    if (session.lobby && same_address(from, *session.lobby)) return true;
    if (!same_address(from, session.peer)) return false;
    if (size == 0) return true;
    Datagram d;
    std::string why;
    if (!read(data, size, d, why)) return false;
    if (session.hosting) return d.kind == Datagram::Kind::hello && d.session == 0;
    if (d.seq < 1 || d.seq > session.hellos) return false;
    return (d.kind == Datagram::Kind::welcome && d.session == session.id) ||
           (d.kind == Datagram::Kind::challenge && d.session == 0);
}

Late late_connect(const Datagrams& socket, const Session& session, const sockaddr_in6& from,
                  const std::uint8_t* data, std::size_t size)
{
    Datagram d;
    std::string why;
    const bool ours = size > 0 && read(data, size, d, why);
    if (!session.hosting && ours && session.id != 0 && same_address(from, session.peer) &&
        d.kind == Datagram::Kind::welcome && d.verdict == Verdict::busy && d.session == session.id)
        return Late::turned_away;
    if (connect_echo(session, from, data, size)) return Late::echo;
    if (!session.hosting || !ours || same_address(from, session.peer)) return Late::game;
    const auto welcomed = std::find_if(session.turned_away.begin(), session.turned_away.end(),
                                       [&](const auto& t) { return same_address(t.first, from); });
    Datagram busy;
    busy.kind = Datagram::Kind::welcome;
    busy.verdict = Verdict::busy;
    if (d.kind == Datagram::Kind::hello && d.session == 0) {
        busy.seq = d.seq;
        busy.sent_us = d.sent_us;
        if (welcomed != session.turned_away.end()) busy.session = welcomed->second;
    } else if (d.kind == Datagram::Kind::input && welcomed != session.turned_away.end() &&
               d.session == welcomed->second) {
        busy.session = d.session;
    } else {
        return Late::game;
    }
    socket.send(from, write(busy));
    return Late::refused;
}

std::uint8_t delay_for_round_trip(int round_trip_ms)
{
    // Half the round trip and 15 ms of jitter in frames, and the frame the input is sent in.
    const double frames = std::ceil((round_trip_ms / 2.0 + 15.0) / 14.268) + 1;
    // A 40 ms round trip gives ceil(35 / 14.268) + 1 = 4 frames; from 341 ms on the result stays
    // at max_delay, 15.
    return static_cast<std::uint8_t>(std::clamp(frames, 2.0, double(max_delay)));
}

void host_game(const Datagrams& socket, const Digests& mine, Session& session,
               const ConnectHooks& hooks)
{
    const auto& told = hooks.told;
    session.hosting = true;
    // Every greeter whose digests match is welcomed with a session of its own; the first whose
    // input comes is the joiner. One that goes silent is forgotten, and when there are more
    // than a few at once the one heard from longest ago makes room for the newest.
    struct Greeter {
        sockaddr_in6 from;
        std::uint32_t id;
        std::int64_t heard_ns;
        std::uint32_t seq;  // its last hello's
        std::uint64_t sent_us;
    };
    // A greeter is one only once it has echoed the challenge to its address: until then it is
    // sent nothing larger than its hello, and the host keeps nothing of it.
    const Cookies cookies;
    std::vector<Greeter> greeters;
    // The greeters refused and said lately, so that one sending again is said once.
    std::vector<std::pair<sockaddr_in6, Verdict>> said;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        std::size_t size = 0;
        sockaddr_in6 from{};
        if (hooks.every) hooks.every();
        const bool came = socket.receive(bytes, size, from, 100 * ms);
        const std::int64_t now = real_now_ns();
        std::erase_if(greeters,
                      [&](const Greeter& g) { return now - g.heard_ns > greeter_silence_ns; });
        if (!came || (hooks.other && hooks.other(bytes.data(), size, from))) continue;
        Datagram d;
        std::string why;
        if (!read(bytes.data(), size, d, why)) {
            ++session.dropped;
            continue;
        }
        if (d.kind == Datagram::Kind::watch) {
            // A watcher before the game has begun hears that the host is there, no more, and
            // greets again until it has.
            Datagram c;
            c.kind = Datagram::Kind::challenge;
            c.seq = d.seq;
            c.sent_us = d.sent_us;
            c.cookie = cookies.of(from);
            socket.send(from, write(c));
            continue;
        }
        auto greeter = std::find_if(greeters.begin(), greeters.end(),
                                    [&](const Greeter& g) { return same_address(g.from, from); });
        if (d.kind == Datagram::Kind::hello && d.session == 0) {
            Datagram w;
            w.kind = Datagram::Kind::welcome;
            w.seq = d.seq;
            w.sent_us = d.sent_us;
            w.verdict = compare(mine, d.digests);
            if (w.verdict != Verdict::welcome) {
                // One refusal to each hello: the joiner hears one of those it sends again. It
                // carries nothing of the game's.
                socket.send(from, write(w));
                ++session.dropped;
                if (greeter != greeters.end()) greeters.erase(greeter);
                const auto known = std::find_if(said.begin(), said.end(), [&](const auto& s) {
                    return same_address(s.first, from) && s.second == w.verdict;
                });
                if (known == said.end()) {
                    if (said.size() >= max_said) said.erase(said.begin());
                    said.emplace_back(from, w.verdict);
                    if (told)
                        told("the joining machine " + address_text(from) + " " +
                             mismatch(w.verdict) + ": refused, waiting for another");
                }
                continue;
            }
            if (const std::uint64_t cookie = cookies.of(from); d.cookie != cookie) {
                // A cookie of another address, or one made up, is a greeter's mistake or a
                // forger's: it is counted, and the greeter challenged again.
                if (d.cookie != 0) ++session.dropped;
                Datagram c;
                c.kind = Datagram::Kind::challenge;
                c.seq = d.seq;
                c.sent_us = d.sent_us;
                c.cookie = cookie;
                socket.send(from, write(c));
                continue;
            }
            if (greeter == greeters.end()) {
                if (greeters.size() >= max_greeters)
                    greeters.erase(std::min_element(greeters.begin(), greeters.end(),
                                                    [](const Greeter& a, const Greeter& b) {
                                                        return a.heard_ns < b.heard_ns;
                                                    }));
                std::uint32_t id = 0;
                do id = fresh_session_id();
                while (std::any_of(greeters.begin(), greeters.end(),
                                   [&](const Greeter& g) { return g.id == id; }));
                greeters.push_back({from, id, now, 0, 0});
                greeter = greeters.end() - 1;
            }
            greeter->heard_ns = now;
            greeter->seq = d.seq;
            greeter->sent_us = d.sent_us;
            w.session = greeter->id;
            w.clock_ms = session.clock_ms;
            w.has_table = session.table.has_value();
            if (w.has_table) w.table = *session.table;
            socket.send(from, write(w));
            continue;
        }
        if (greeter != greeters.end() && d.kind == Datagram::Kind::input &&
            d.session == greeter->id) {
            session.peer = from;
            session.id = greeter->id;
            session.delay = d.delay;
            // The others hear at once that another machine joined first, the answer to their
            // last hello; a lost one is said again to whatever they send next.
            session.turned_away.clear();
            for (const Greeter& g : greeters) {
                if (g.id == session.id) continue;
                session.turned_away.emplace_back(g.from, g.id);
                Datagram busy;
                busy.kind = Datagram::Kind::welcome;
                busy.session = g.id;
                busy.seq = g.seq;
                busy.sent_us = g.sent_us;
                busy.verdict = Verdict::busy;
                for (int i = 0; i < 2; ++i) socket.send(g.from, write(busy));
            }
            return;
        }
        ++session.dropped;
    }
}

bool join_game(const Datagrams& socket, const std::vector<sockaddr_in6>& addresses,
               const std::string& label, const Digests& mine, Session& session, std::string& line,
               const ConnectHooks& hooks)
{
    session.hosting = false;
    if (addresses.empty()) {
        line = "no address of the host " + label;
        return false;
    }
    // Until one of them answers, every address is greeted; then that one alone.
    bool found_peer = addresses.size() == 1;
    session.peer = addresses.front();
    const std::int64_t start_ns = real_now_ns();
    std::int64_t next_hello_ns = start_ns;
    // The time each hello went, by its number less one, and whether it has been answered: an
    // answer counts only with the very time its hello went.
    std::vector<std::uint64_t> sent_us;
    std::vector<bool> answered;
    // The host's challenge to each address it answered from, which every hello there echoes.
    std::vector<std::pair<sockaddr_in6, std::uint64_t>> cookies;
    auto cookie_for = [&](const sockaddr_in6& a) -> std::uint64_t {
        for (const auto& [at, cookie] : cookies)
            if (same_address(at, a)) return cookie;
        return 0;
    };
    int samples = 0, longest_ms = 0;
    std::vector<std::uint8_t> bytes;
    while (samples < round_trip_samples) {
        const std::int64_t now = real_now_ns();
        if (now - start_ns > connect_limit_ns) {
            line = "no answer from the host " + label;
            return false;
        }
        if (hooks.every) hooks.every();
        if (now >= next_hello_ns) {
            Datagram h;
            h.kind = Datagram::Kind::hello;
            h.seq = static_cast<std::uint32_t>(sent_us.size() + 1);
            h.sent_us = now_us();
            h.digests = mine;
            sent_us.push_back(h.sent_us);
            answered.push_back(false);
            session.hellos = h.seq;
            auto greet = [&](const sockaddr_in6& a) {
                h.cookie = cookie_for(a);
                socket.send(a, write(h));
            };
            if (found_peer)
                greet(session.peer);
            else
                for (const sockaddr_in6& a : addresses) greet(a);
            next_hello_ns = now + hello_every_ns;
        }
        std::size_t size = 0;
        sockaddr_in6 from{};
        if (!socket.receive(bytes, size, from, next_hello_ns - real_now_ns()) ||
            (hooks.other && hooks.other(bytes.data(), size, from)))
            continue;
        // An empty datagram opens the host's router for the joiner's: it says nothing.
        if (size == 0) continue;
        const bool a_candidate = std::any_of(addresses.begin(), addresses.end(),
                                             [&](const auto& a) { return same_address(from, a); });
        if (!found_peer && a_candidate) session.peer = from;
        // Another way to the same host, answering too: neither taken nor refused.
        if (found_peer && a_candidate && !same_address(from, session.peer)) continue;
        Datagram d;
        std::string why;
        if (!same_address(from, session.peer) || !read(bytes.data(), size, d, why) ||
            (d.kind != Datagram::Kind::welcome && d.kind != Datagram::Kind::challenge) ||
            d.seq == 0 || d.seq > session.hellos || d.sent_us != sent_us[d.seq - 1]) {
            ++session.dropped;
            continue;
        }
        if (d.kind == Datagram::Kind::challenge) {
            if (d.session != 0 || d.cookie == 0) {
                ++session.dropped;
                continue;
            }
            // Greeted again at once, now with the cookie.
            if (cookie_for(from) != d.cookie) {
                std::erase_if(cookies, [&](const auto& c) { return same_address(c.first, from); });
                cookies.emplace_back(from, d.cookie);
                next_hello_ns = real_now_ns();
            }
            continue;
        }
        if (d.verdict == Verdict::busy && samples > 0 && d.session == session.id) {
            line = joined_first;
            return false;
        }
        if (d.verdict != Verdict::welcome) {
            line = std::string("the host ") + mismatch(d.verdict) + ": no game";
            return false;
        }
        if (samples > 0 && d.session != session.id) {
            ++session.dropped;
            continue;
        }
        if (answered[d.seq - 1]) continue;
        answered[d.seq - 1] = true;
        found_peer = true;
        session.id = d.session;
        session.clock_ms = d.clock_ms;
        session.table.reset();
        if (d.has_table) session.table = d.table;
        const std::uint64_t back_us = now_us();
        longest_ms = std::max(longest_ms, static_cast<int>((back_us - d.sent_us) / 1000));
        ++samples;
    }
    session.round_trip_ms = longest_ms;
    session.delay = delay_for_round_trip(longest_ms);
    return true;
}

}  // namespace net
