// The lobby's cost: pairings a second, the answers alone and over UDP on 127.0.0.1 (the lobby's
// loop on a thread, its limits raised out of the way, codes in memory); and the memory a waiting
// code takes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server.h"

namespace {

using Clock = std::chrono::steady_clock;
using lobby::Message;
using K = Message::Kind;

// Every rate and its burst are raised together, since either one left low would hold back a bench
// that asks as fast as it can. The UDP part needs this most, as its few clients ask from the same
// addresses again and again.
lobby::Limits unlimited()
{
    lobby::Limits l;
    l.max_codes = 10'000'000;
    l.requests_per_s = l.request_burst = 1e9;
    l.opens_per_s = l.open_burst = 1e9;
    l.misses_per_s = l.miss_burst = 1e9;
    return l;
}

lobby::Address nth(std::uint32_t n, std::uint8_t side)
{
    lobby::Address a;
    a.family = 4;
    a.bytes = {10, side, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    a.port = static_cast<std::uint16_t>(1 + (n >> 16));
    return a;
}

// Passes the question and the answer through their byte form, so the cost of writing and reading
// messages is part of the figure. A request left unanswered and an answer that can't be read both
// come back as nullopt.
std::optional<Message> ask(lobby::Server& s, const Message& m, const lobby::Address& from)
{
    const std::vector<std::uint8_t> bytes = lobby::write(m);
    std::vector<std::uint8_t> answer;
    if (!s.handle(bytes.data(), bytes.size(), from, answer)) return std::nullopt;
    Message out;
    std::string why;
    if (!lobby::read(answer.data(), answer.size(), out, why)) return std::nullopt;
    return out;
}

// Plays both sides of one pairing: side 1 is the host's local address, side 2 the address it asks
// from, side 3 the joiner's.
bool pair_in_process(lobby::Server& s, std::uint32_t n)
{
    Message open;
    open.kind = K::open;
    open.locals = {nth(n, 1)};
    const auto code = ask(s, open, nth(n, 2));
    if (!code || code->kind != K::code) return false;
    Message join;
    join.kind = K::join;
    join.code = code->code;
    const auto found = ask(s, join, nth(n, 3));
    Message keep;
    keep.kind = K::keep;
    keep.code = code->code;
    keep.token = code->token;
    // The keep comes from the opener's address with the token it was given, and after the join,
    // because the host is expected to hear of its peer here.
    const auto heard = ask(s, keep, nth(n, 2));
    Message close = keep;
    close.kind = K::close;
    // The fourth request of the pairing. Its answer has no part in the result.
    ask(s, close, nth(n, 2));
    return found && found->kind == K::peer && heard && heard->kind == K::peer;
}

// Resident memory in units of 1024 bytes, or -1 where no such line is found. std::stol skips the
// blanks after the label and stops at the unit.
long rss_kib()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main()
{
    // In one process: the answers alone.
    {
        lobby::Server s(lobby::memory_store(), unlimited());
        const auto start = Clock::now();
        std::uint32_t n = 0, failed = 0;
        while (Clock::now() - start < std::chrono::seconds(2)) failed += !pair_in_process(s, n++);
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("lobby: %.0f pairings a second in one process (4 requests each), %u failed\n",
                    n / secs, failed);
    }
    // The memory of waiting codes: 200000 hosts each holding one.
    {
        const long before = rss_kib();
        // Built after the first reading, so the server's own memory is shared out over the codes
        // too.
        lobby::Server s(lobby::memory_store(), unlimited());
        constexpr std::uint32_t codes = 200'000;
        for (std::uint32_t n = 0; n < codes; ++n) {
            Message open;
            open.kind = K::open;
            open.locals = {nth(n, 1)};
            ask(s, open, nth(n, 2));
        }
        // Read while the server still holds its codes. A growth of 50000 KiB would print as 50000
        // * 1024 / 200000 = 256 bytes each.
        const long after = rss_kib();
        std::printf(
            "lobby: %zu codes waiting, %.0f bytes each (resident memory, codes in "
            "memory, with the limits of %zu askers)\n",
            s.codes_held(), static_cast<double>(after - before) * 1024.0 / codes, s.askers());
    }
    // Over UDP: each of `clients` threads pairs again and again.
    {
        lobby::Socket socket;
        std::string why;
        if (!socket.open("127.0.0.1", 0, why)) {
            std::fprintf(stderr, "lobby_bench: %s\n", why.c_str());
            return 2;
        }
        lobby::Address at;
        at.bytes = {127, 0, 0, 1};
        at.port = static_cast<std::uint16_t>(socket.port());
        lobby::Server server(lobby::memory_store(), unlimited());
        // Two flags, because the clients must finish while the server still answers.
        std::atomic<bool> stop{false}, server_stop{false};
        std::thread serving([&] { server.serve(socket, server_stop); });
        constexpr int clients = 8;
        std::atomic<int> pairings{0}, failed{0};
        std::vector<std::thread> threads;
        // The thread takes c by value, as the loop changes it while the threads run.
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                lobby::Socket host, joiner;
                std::string no;
                host.open("127.0.3." + std::to_string(c + 1), 0, no);
                joiner.open("127.0.4." + std::to_string(c + 1), 0, no);
                while (!stop) {
                    Message open, code, join, found, keep, heard;
                    open.kind = K::open;
                    join.kind = K::join;
                    keep.kind = K::keep;
                    // A step that fails skips the ones after it, so a round counts as a pairing
                    // only if both sides were told of a peer.
                    bool ok = lobby::ask(host, at, open, code, 1000) && code.kind == K::code;
                    join.code = keep.code = code.code;
                    keep.token = code.token;
                    ok = ok && lobby::ask(joiner, at, join, found, 1000) && found.kind == K::peer &&
                         lobby::ask(host, at, keep, heard, 1000) && heard.kind == K::peer;
                    Message close = keep, closed;
                    close.kind = K::close;
                    // Sent after a failed round as well, and not counted in ok.
                    lobby::ask(host, at, close, closed, 1000);
                    (ok ? pairings : failed)++;
                }
            });
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stop = true;
        for (auto& t : threads) t.join();
        // Set only after the clients have joined. Stopped earlier, the server would leave their
        // last requests to run into the 1000 ms timeout.
        server_stop = true;
        serving.join();
        // Taken after the joins, so rounds that ended after the stop are weighed against the time
        // they took.
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "lobby: %.0f pairings a second over UDP on loopback (%d clients), %d "
            "failed\n",
            pairings / secs, clients, failed.load());
    }
    return 0;
}
