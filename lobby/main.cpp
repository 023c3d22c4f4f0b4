// ruckon97-lobby: pairs the machines of a game on two machines by a short code, over UDP.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "server.h"
#include "signals.h"

namespace {

// Reads the options and the environment, opens the UDP socket and, when asked, the HTTP listener,
// then pairs machines until SIGTERM or SIGINT. Bad options and ports that cannot be opened end the
// program with exit code 2 before any serving starts. The UDP server runs on the main thread and
// the pages on a second one; both are handed this flag, which the signal handler sets. After the
// UDP server returns, the second thread is joined and the counts are printed.
std::atomic<bool> stop{false};

// Runs in the middle of whatever the signal interrupted, so it does no more than set the atomic
// flag; the closing work is left to main.
extern "C" void on_stop(int)
{
    stop = true;
}

const char* usage =
    "usage: ruckon97-lobby [--port PORT] [--bind ADDRESS] [--redis HOST:PORT]\n"
    "                      [--redis-prefix PREFIX] [--max-codes N]\n"
    "                      [--relay HOST[:PORT] --relay-secret-file FILE]\n"
    "                      [--http PORT [--http-origin ORIGIN]]\n"
    "Pairs the machines of a game of Ruckon '97 by a short code, over UDP (9798 when no port\n"
    "is given), on IPv6 and IPv4. Codes are kept in memory, or with --redis in Redis, where\n"
    "several lobby processes share them. RUCKON_LOBBY_REDIS and RUCKON_LOBBY_REDIS_PREFIX\n"
    "do as the options; RUCKON_LOBBY_REDIS_PASSWORD is Redis's password. With --relay a host\n"
    "is granted credentials, good for 4 hours, of the relay (port 3478 when none is given)\n"
    "that shares the secret in FILE (its first line) with the lobby. With --http the game's\n"
    "pages meet over HTTP on PORT (0: one the system picks), and pages of ORIGIN (\"*\": of any)\n"
    "may read the answers; the relay is offered to them as well.\n";

// A variable that is unset and one that is empty give the same result.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// errno is cleared first because strtol reports overflow through it. The two tests of `end` refuse
// an empty text and one with a tail, such as "80x". `out` is written even on failure, so it counts
// only when the result is true.
bool number(const char* text, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv)
{
    long port = 9798;
    std::string bind_address, redis = env("RUCKON_LOBBY_REDIS"),
                              prefix = env("RUCKON_LOBBY_REDIS_PREFIX");
    // Done before the options are read: an empty variable falls back to this prefix, while an
    // empty --redis-prefix is kept as given.
    if (prefix.empty()) prefix = "ruckon97:lobby:";
    std::string relay, relay_secret_file, http_origin;
    // -1 stands for no HTTP at all, since 0 is a value the user may give.
    long http_port = -1;
    lobby::Limits limits;
    // Every option takes a value: the loop steps over both.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        const bool has_value = i + 1 < argc;
        long n = 0;
        // A number out of range fails this test and matches no later name, so "--port 0" ends in
        // the last branch with the usage and exit code 2.
        if (a == "--port" && has_value && number(argv[i + 1], 1, 65535, n)) {
            port = n;
        } else if (a == "--bind" && has_value) {
            bind_address = argv[i + 1];
        } else if (a == "--redis" && has_value) {
            redis = argv[i + 1];
        } else if (a == "--redis-prefix" && has_value) {
            prefix = argv[i + 1];
        } else if (a == "--relay" && has_value) {
            relay = argv[i + 1];
        } else if (a == "--relay-secret-file" && has_value) {
            relay_secret_file = argv[i + 1];
        } else if (a == "--http" && has_value && number(argv[i + 1], 0, 65535, n)) {
            http_port = n;
        } else if (a == "--http-origin" && has_value && *argv[i + 1]) {
            http_origin = argv[i + 1];
        } else if (a == "--max-codes" && has_value && number(argv[i + 1], 1, 10'000'000, n)) {
            limits.max_codes = static_cast<std::size_t>(n);
        } else {
            std::fprintf(stderr, "ruckon97-lobby: %s: %s\n%s", a.c_str(),
                         has_value ? "not an option with a value in its range"
                                   : "not an option, or its value is missing",
                         usage);
            return 2;
        }
    }
    std::string why;
    lobby::Address relay_address;
    std::string relay_secret;
    // True when just one of the two is given; neither or both may pass.
    if (relay.empty() != relay_secret_file.empty()) {
        std::fprintf(stderr, "ruckon97-lobby: --relay and --relay-secret-file go together\n%s",
                     usage);
        return 2;
    }
    if (!relay.empty()) {
        if (!lobby::resolve(relay, 3478, relay_address, why)) {
            std::fprintf(stderr, "ruckon97-lobby: the relay %s: %s\n", relay.c_str(), why.c_str());
            return 2;
        }
        // Only the first line counts: a file that starts with an empty line is refused, whatever
        // follows.
        std::ifstream in(relay_secret_file);
        if (!in || !std::getline(in, relay_secret) || relay_secret.empty()) {
            std::fprintf(stderr, "ruckon97-lobby: %s: no secret on its first line\n",
                         relay_secret_file.c_str());
            return 2;
        }
    }
    lobby::Socket socket;
    if (!socket.open(bind_address, static_cast<int>(port), why)) {
        std::fprintf(stderr, "ruckon97-lobby: cannot open UDP port %ld: %s\n", port, why.c_str());
        return 2;
    }
    if (!http_origin.empty() && http_port < 0) {
        std::fprintf(stderr, "ruckon97-lobby: --http-origin needs --http\n%s", usage);
        return 2;
    }
    lobby::HttpListener http;
    // The pages' port is opened on the same bind address as the UDP port.
    if (http_port >= 0 && !http.open(bind_address, static_cast<int>(http_port), why)) {
        std::fprintf(stderr, "ruckon97-lobby: cannot open HTTP port %ld: %s\n", http_port,
                     why.c_str());
        return 2;
    }
    // The password is read from the environment alone; no option takes it, so it stays off the
    // command line.
    std::unique_ptr<lobby::Store> store =
        redis.empty() ? lobby::memory_store()
                      : lobby::redis_store(redis, prefix, env("RUCKON_LOBBY_REDIS_PASSWORD"));
    struct sigaction act {};
    // The struct was zeroed, so SA_RESTART is not set and a signal can break off a blocking call.
    // The handlers are in place before either serving loop starts.
    act.sa_handler = on_stop;
    sigemptyset(&act.sa_mask);
    sigaction(SIGTERM, &act, nullptr);
    sigaction(SIGINT, &act, nullptr);
    std::fprintf(stderr, "ruckon97-lobby: pairing on UDP port %d, codes %s%s\n", socket.port(),
                 redis.empty() ? "in memory" : ("in Redis at " + redis).c_str(),
                 relay.empty() ? "" : (", relay " + lobby::address_text(relay_address)).c_str());
    std::fflush(stderr);
    lobby::Server server(std::move(store), limits);
    // 4 * 3600 is 14400 seconds, the 4 hours the usage promises; the pages' credentials below get
    // the same span.
    if (!relay.empty()) server.name_relay(relay_address, relay_secret, 4 * 3600);
    // The pages' signalling keeps its rooms in this process, on a thread of its own.
    lobby::SignalLimits signal_limits;
    lobby::Signals signals(signal_limits, http_origin);
    if (!relay.empty()) {
        // The pages get the relay as typed, not as resolved, so a missing port is added here.
        // "host:5000" has one; "[::1]" has colons but no "]:", and becomes "[::1]:3478".
        const bool has_port = relay.find(':') != std::string::npos &&
                              (relay.front() != '[' || relay.find("]:") != std::string::npos);
        signals.name_relay(has_port ? relay : relay + ":3478", relay_secret, 4 * 3600);
    }
    std::thread pages;
    if (http_port >= 0) {
        std::fprintf(stderr, "ruckon97-lobby: pages meet on HTTP port %d\n", http.port());
        std::fflush(stderr);
        // The thread works on main's own objects by reference, so it must end before they are
        // destroyed.
        pages = std::thread([&] { http.serve(signals, stop, signal_limits.max_description); });
    }
    server.serve(socket, stop);
    // Without --http no thread was started and there is nothing to join. A running one must be
    // joined, as destroying a joinable std::thread terminates the program.
    if (pages.joinable()) pages.join();
    const lobby::Counts& c = server.counts();
    std::fprintf(
        stderr,
        "ruckon97-lobby: %llu requests, %llu answered, %llu codes given, %llu paired, "
        "%llu limited, %llu malformed\n",
        static_cast<unsigned long long>(c.requests), static_cast<unsigned long long>(c.answered),
        static_cast<unsigned long long>(c.opened), static_cast<unsigned long long>(c.paired),
        static_cast<unsigned long long>(c.limited), static_cast<unsigned long long>(c.malformed));
    return 0;
}
