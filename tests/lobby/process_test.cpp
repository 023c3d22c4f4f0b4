// The lobby as it runs: ruckon97-lobby processes on 127.0.0.1, pairing over UDP; two of them
// sharing a private Redis; one under a bounded flood from other loopback addresses; and the
// pages' signalling over HTTP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lobby/client.h"
#include "temp_dir.h"

// Runs the built lobby program as a child process and talks to it from outside, over real sockets.
// Process starts and ends a child and keeps its standard error in a file; Lobby adds a port and
// the command line; pair() plays a host and a joiner for one meeting and returns an empty string
// on success, so a caller can retry it or collect what went wrong. The HTTP test uses http(),
// post() and json_field() in the same way for the pages' side. What the lobby prints is checked
// through that error file, mostly after stop() has waited for the process to end.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using lobby::Message;
using K = Message::Kind;
using Clock = std::chrono::steady_clock;

// A program the test started, its standard error in a file; ended by its PID.
class Process {
public:
    // argv borrows the characters of `args`, which therefore has to live until posix_spawn
    // returns. The first argument must be a path, since posix_spawn does not search PATH.
    Process(const std::vector<std::string>& args, const fs::path& err) : err_(err)
    {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC empties a file left by an earlier process, so two processes whose messages both
        // matter need files of different names.
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { stop(); }
    // With WNOHANG, waitpid gives 0 while the child is still going, and its PID or -1 otherwise.
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Asks it to end (SIGTERM), and its exit code; -1 when it did not end of itself.
    int stop()
    {
        // A second call, such as the destructor's after a test has already called stop(), sends no
        // signal and returns the exit code kept from the first.
        if (pid_ <= 0) return code_;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits up to 50 times 100 ms, about 5 s, for the child to end of itself.
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // If the loop has already collected the child, this call gives -1 and leaves `status` as
        // it was; 0 means the child is still there, and it is killed. A killed child did not exit
        // normally, so its code becomes -1.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return code_;
    }
    // Reads the file afresh at each call, so it can be polled while the process is still writing.
    std::string err() const
    {
        std::ifstream in(err_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    fs::path err_;
    pid_t pid_ = -1;
    int code_ = -1;
};

// A port of 127.0.0.1 that was free a moment ago.
int free_port(int type)
{
    // `type` has to match the server's own: UDP and TCP ports are counted apart, so a port free
    // for one may be taken for the other.
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address carries port 0, which lets the system choose; getsockname then reads the choice
    // back, and closing the socket gives the port up for the child to bind.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The port is in host order, as the sockets' port() values are where the two are compared. `last`
// is the final byte of the address: 2 gives 127.0.0.2.
lobby::Address loopback(int port, std::uint8_t last = 1)
{
    lobby::Address a;
    a.family = 4;
    a.bytes = {127, 0, 0, last};
    a.port = static_cast<std::uint16_t>(port);
    return a;
}

struct Lobby {
    // Must stay declared before `process`: members are initialised in order of declaration, and
    // the command line built for `process` reads this port.
    int port = free_port(SOCK_DGRAM);
    Process process;
    Lobby(const testing_support::TempDir& dir, const std::string& name,
          const std::vector<std::string>& extra = {})
        : process(
              [&] {
                  std::vector<std::string> args = {LOBBY_PROGRAM, "--bind", "127.0.0.1", "--port",
                                                   std::to_string(port)};
                  args.insert(args.end(), extra.begin(), extra.end());
                  return args;
              }(),
              fs::path(dir.path()) / (name + ".err"))
    {
    }
    lobby::Address address() const { return loopback(port); }
};

// A host asks `host_lobby` for a code, a joiner gives it to `join_lobby`; each must learn the
// other's address as the lobby saw it. Empty when they did, else what went wrong. The k-th
// pairing's two machines have loopback addresses of their own, as two homes would.
std::string pair(const lobby::Address& host_lobby, const lobby::Address& join_lobby, int k)
{
    lobby::Socket host, joiner;
    std::string why;
    // Gives 1 to 250, so the address never ends in 0 or 255: k = 0 gives 1, k = 249 gives 250, and
    // k = 250 gives 1 again. Callers pass a different k for each attempt to get fresh addresses.
    const std::string last = std::to_string(k % 250 + 1);
    if (!host.open("127.0.1." + last, 0, why) || !joiner.open("127.0.2." + last, 0, why))
        return why;
    Message open, code;
    open.kind = K::open;
    open.locals = {loopback(host.port())};
    if (!lobby::ask(host, host_lobby, open, code) || code.kind != K::code) return "no code";
    Message join, found;
    join.kind = K::join;
    join.code = code.code;
    if (!lobby::ask(joiner, join_lobby, join, found)) return "no answer to the join";
    if (found.kind != K::peer || found.seen.port != host.port() || found.locals != open.locals)
        return "the joiner was not told where the host is";
    // The host learns of the joiner from the answer to a keep, so this has to follow the join. The
    // token from the open goes with the code.
    Message keep, heard;
    keep.kind = K::keep;
    keep.code = code.code;
    keep.token = code.token;
    if (!lobby::ask(host, host_lobby, keep, heard)) return "no answer to the keep";
    if (heard.kind != K::peer || heard.seen.port != joiner.port())
        return "the host was not told where the joiner is";
    return "";
}

// The two pairings use k = 0 and 1, so they come from different addresses. No other code is asked
// for, which is what makes the exact counts in the message hold; the error file is read after
// stop() so that the closing lines are in it.
TEST(LobbyProcess, PairsOverUdpAndSaysItsCountsWhenStopped)
{
    const testing_support::TempDir dir("lobby");
    Lobby l(dir, "lobby");
    EXPECT_EQ(pair(l.address(), l.address(), 0), "");
    EXPECT_EQ(pair(l.address(), l.address(), 1), "");
    EXPECT_EQ(l.process.stop(), 0);
    const std::string err = l.process.err();
    EXPECT_NE(err.find("codes in memory"), std::string::npos) << err;
    EXPECT_NE(err.find("2 codes given, 2 paired"), std::string::npos) << err;
}

TEST(LobbyProcess, TwoLobbiesSharingOneRedisPairAHostOnOneWithAJoinerOnTheOther)
{
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    const testing_support::TempDir dir("lobby-redis");
    // Redis listens on TCP, hence SOCK_STREAM, where a lobby's own port is found with SOCK_DGRAM.
    const int redis_port = free_port(SOCK_STREAM);
    Process redis(
        {"/usr/bin/redis-server", "--bind", "127.0.0.1", "--port", std::to_string(redis_port),
         "--save", "", "--appendonly", "no", "--dir", dir.path(), "--logfile", ""},
        fs::path(dir.path()) / "redis.err");
    const std::string at = "127.0.0.1:" + std::to_string(redis_port);
    Lobby a(dir, "a", {"--redis", at}), b(dir, "b", {"--redis", at});
    // Redis takes a moment to listen; the lobbies connect again when it does.
    std::string paired = "not tried";
    // Each try has its own k, 0 to 9, and so its own addresses; a failed try is followed by half a
    // second's wait.
    for (int i = 0; i < 10 && !paired.empty(); ++i) {
        paired = pair(a.address(), b.address(), i);
        if (!paired.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(paired, "");
    // The other way round, host on b and joiner on a. k = 20 lies outside the range the loop above
    // may have used.
    EXPECT_EQ(pair(b.address(), a.address(), 20), "");
    // A lobby of its own memory knows none of their codes.
    Lobby alone(dir, "alone");
    lobby::Socket s;
    std::string why;
    ASSERT_TRUE(s.open("127.0.0.1", 0, why)) << why;
    Message open, code, join, answer;
    open.kind = K::open;
    ASSERT_TRUE(lobby::ask(s, a.address(), open, code));
    join.kind = K::join;
    join.code = code.code;
    // The code is live in Redis, yet this lobby was started without --redis, so it must refuse it.
    // That shows the pairings above worked through the shared store.
    ASSERT_TRUE(lobby::ask(s, alone.address(), join, answer));
    EXPECT_EQ(answer.kind, K::refused);
    EXPECT_EQ(answer.reason, lobby::Reason::unknown_code);
    EXPECT_EQ(a.process.stop(), 0);
    EXPECT_EQ(b.process.stop(), 0);
    EXPECT_NE(a.process.err().find("codes in Redis at " + at), std::string::npos)
        << a.process.err();
}

// Redis stopped under a lobby: the lobby says so, gives no code meanwhile, and when Redis is
// back, it connects again and pairs.
TEST(LobbyProcess, WhenRedisGoesTheLobbySaysSoAnswersNoOpenAndPairsOnceItIsBack)
{
    if (access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "no redis-server";
    const testing_support::TempDir dir("lobby-redis-away");
    // Kept for the whole test: the second Redis has to listen on the port the lobby was given at
    // its start.
    const int redis_port = free_port(SOCK_STREAM);
    const std::vector<std::string> redis_args = {"/usr/bin/redis-server",
                                                 "--bind",
                                                 "127.0.0.1",
                                                 "--port",
                                                 std::to_string(redis_port),
                                                 "--save",
                                                 "",
                                                 "--appendonly",
                                                 "no",
                                                 "--dir",
                                                 dir.path(),
                                                 "--logfile",
                                                 ""};
    auto redis = std::make_unique<Process>(redis_args, fs::path(dir.path()) / "redis.err");
    Lobby l(dir, "lobby", {"--redis", "127.0.0.1:" + std::to_string(redis_port)});
    // Returns the last failure, or an empty string as soon as one pairing succeeds. Tries count up
    // from k, so the two calls, from 0 and from 50, use separate addresses.
    auto pairs_within = [&](int tries, int k) {
        std::string p = "not tried";
        for (int i = 0; i < tries && !p.empty(); ++i) {
            p = pair(l.address(), l.address(), k + i);
            if (!p.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return p;
    };
    ASSERT_EQ(pairs_within(10, 0), "");
    // Destroying the Process runs stop(), which waits until Redis has ended; the open below
    // therefore meets a lobby with no store behind it.
    redis.reset();
    lobby::Socket s;
    std::string why;
    ASSERT_TRUE(s.open("127.0.0.5", 0, why)) << why;
    Message open, answer;
    open.kind = K::open;
    EXPECT_FALSE(lobby::ask(s, l.address(), open, answer, 1500));
    // A new error file, as the same name would empty the first one. Redis runs with saving turned
    // off and starts empty, so the pairings that follow need fresh codes.
    redis = std::make_unique<Process>(redis_args, fs::path(dir.path()) / "redis-again.err");
    EXPECT_EQ(pairs_within(10, 50), "");
    // Checked before stop(): the lobby must have lived through the outage in one process.
    EXPECT_TRUE(l.process.running());
    EXPECT_EQ(l.process.stop(), 0);
    EXPECT_NE(l.process.err().find("the store does not answer"), std::string::npos)
        << l.process.err();
}

// In a network namespace of the test's own, where the loopback is all there is: the lobby on
// every address (IPv6 and IPv4 on one socket) pairs a host that speaks IPv6 with a joiner that
// speaks IPv4, each told the other's address in its family.
TEST(LobbyProcess, OnEveryAddressItPairsAnIpv6HostWithAnIpv4Joiner)
{
    const testing_support::TempDir dir("lobby-v6");
    // The thread leaves its findings in these variables, and the test judges them after the join.
    // GTEST_SKIP inside the lambda would return from the lambda alone, not from the test.
    std::string skipped, result = "not run";
    int stopped = -1;
    std::string err;
    // The namespace is this thread's alone, and the lobby's, which it starts.
    std::thread inside([&] {
        // Needs a privilege that an ordinary user may lack; the test is then skipped, not failed.
        if (unshare(CLONE_NEWNET) != 0) {
            skipped = std::string("no network namespace of its own: ") + std::strerror(errno);
            return;
        }
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        ioctl(fd, SIOCGIFFLAGS, &lo);
        lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
        const bool up = ioctl(fd, SIOCSIFFLAGS, &lo) == 0;
        close(fd);
        lobby::Socket host, joiner;
        std::string why;
        if (!up || !host.open("::1", 0, why) || !joiner.open("127.0.0.1", 0, why)) {
            skipped = "no loopback of both families in the namespace: " + why;
            return;
        }
        // Asked for inside the namespace, because ports are counted separately in each one.
        const int port = free_port(SOCK_DGRAM);
        Process l({LOBBY_PROGRAM, "--port", std::to_string(port)},
                  fs::path(dir.path()) / "lobby.err");
        lobby::Address v6_lobby, v4_lobby;
        lobby::resolve("[::1]", port, v6_lobby, why);
        v4_lobby = loopback(port);
        Message open, code, join, found, keep, heard;
        open.kind = K::open;
        join.kind = K::join;
        keep.kind = K::keep;
        result = "";
        // Each later step runs only while `result` is empty, so the first failure is the one
        // reported.
        if (!lobby::ask(host, v6_lobby, open, code) || code.kind != K::code)
            result = "no code over IPv6";
        join.code = keep.code = code.code;
        keep.token = code.token;
        if (result.empty() &&
            (!lobby::ask(joiner, v4_lobby, join, found) || found.kind != K::peer ||
             found.seen.family != 6 || found.seen.port != host.port()))
            result = "the IPv4 joiner was not told the IPv6 host";
        // Compares the whole address with a family 4 one, so the host must be told the joiner's
        // plain IPv4 address and not an IPv6 form of it.
        if (result.empty() && (!lobby::ask(host, v6_lobby, keep, heard) || heard.kind != K::peer ||
                               !(heard.seen == loopback(joiner.port()))))
            result = "the IPv6 host was not told the IPv4 joiner";
        stopped = l.stop();
        err = l.err();
    });
    inside.join();
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(result, "");
    EXPECT_EQ(stopped, 0) << err;
}

// Twenty other loopback addresses send 20 datagrams a millisecond for 20 s: bytes at random,
// requests for codes, joins with codes at random and keeps with tokens at random. The lobby
// pairs throughout, and sends no address more than it sent.
TEST(LobbyProcess, UnderABoundedFloodItKeepsPairingAndSendsNoneMoreThanItSent)
{
    const testing_support::TempDir dir("lobby-flood");
    Lobby l(dir, "lobby");
    // Shows that the lobby is up and pairing before the flood starts, so a later failure is not a
    // slow start.
    ASSERT_EQ(pair(l.address(), l.address(), 0), "");
    constexpr int flooders = 20;
    std::vector<std::unique_ptr<lobby::Socket>> sockets;
    for (int i = 0; i < flooders; ++i) {
        auto s = std::make_unique<lobby::Socket>();
        std::string why;
        ASSERT_TRUE(s->open("127.0.0." + std::to_string(2 + i), 0, why)) << why;
        sockets.push_back(std::move(s));
    }
    // Written by the flood thread alone and read by the test after flood.join(), so they need no
    // lock.
    std::vector<std::uint64_t> sent(flooders), came(flooders);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        // A fixed seed gives the same sequence of random values in each run.
        std::mt19937_64 random(1997);
        std::uint8_t buffer[2048];
        const auto start = Clock::now();
        for (std::uint64_t n = 0; !stop; ++n) {
            // Since 20 is a multiple of 5, each flooder keeps to one kind of datagram: 0, 5, 10
            // and 15 send random bytes, 1, 6, 11 and 16 opens, 4, 9, 14 and 19 keeps, and the
            // other eight joins. The comparison of bytes for each flooder at the end thus tests
            // each kind by itself.
            const int i = static_cast<int>(n % flooders);
            std::vector<std::uint8_t> b;
            Message m;
            m.nonce = random();
            m.token = random();
            for (char& c : m.code) c = lobby::code_alphabet[random() % lobby::alphabet_size];
            switch (n % 5) {
                case 0:
                    b.resize(random() % 200);
                    for (auto& c : b) c = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    m.kind = K::open;
                    b = lobby::write(m);
                    break;
                case 2:
                case 3:
                    m.kind = K::join;
                    b = lobby::write(m);
                    break;
                default:
                    m.kind = K::keep;
                    b = lobby::write(m);
                    break;
            }
            if (sockets[i]->send(l.address(), b.data(), b.size())) sent[i] += b.size();
            // All the sockets are emptied after each datagram, not just the sender's, so that
            // answers are counted and do not pile up unread.
            for (int j = 0; j < flooders; ++j) {
                std::size_t size = 0;
                lobby::Address from;
                while (sockets[j]->receive(buffer, sizeof buffer, size, from, 0)) came[j] += size;
            }
            // 20 a millisecond.
            if (n % 20 == 19) {
                // Datagram 19 is due at 0 ms, 39 at 1 ms, 19999 at 999 ms. The times are reckoned
                // from the start, so a thread that falls behind does not sleep until it has caught
                // up.
                const auto due = start + std::chrono::milliseconds(n / 20);
                std::this_thread::sleep_until(due);
            }
        }
    });
    int pairings = 0;
    std::vector<std::string> failures;
    const auto end = Clock::now() + std::chrono::seconds(20);
    // No ASSERT may stand between the start of the flood thread and its join: returning early
    // would destroy a joinable thread and end the whole test program.
    while (Clock::now() < end) {
        // Successes and failures both count, so each attempt gets a new k, starting at 1 because 0
        // was used above. The pauses alone hold the run to about 80 attempts, well short of the
        // 250 at which addresses repeat.
        const std::string p = pair(l.address(), l.address(), 1 + pairings + int(failures.size()));
        if (p.empty())
            ++pairings;
        else
            failures.push_back(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    stop = true;
    flood.join();
    EXPECT_TRUE(l.process.running());
    // With a pause of 250 ms after each attempt, 40 in 20 s allows a pairing about 250 ms on
    // average.
    EXPECT_GE(pairings, 40);
    // failures[0] is evaluated only when the check fails, that is when the vector has an element.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures[0];
    std::uint64_t all_sent = 0, all_came = 0;
    for (int i = 0; i < flooders; ++i) {
        // Strictly less, so a flooder that managed to send nothing fails here too.
        EXPECT_LT(came[i], sent[i]) << "flooder " << i;
        all_sent += sent[i];
        all_came += came[i];
    }
    std::cout << "the flood sent " << all_sent << " bytes, and had " << all_came << " back; "
              << pairings << " pairings meanwhile\n";
    EXPECT_EQ(l.process.stop(), 0);
    const std::string err = l.process.err();
    std::cout << err;
    // The leading space matters: "10 limited" contains "0 limited" but not " 0 limited". Both
    // counters must have moved, which shows that the flood reached the limits and the parser.
    EXPECT_EQ(err.find(" 0 limited"), std::string::npos) << err;
    EXPECT_EQ(err.find(" 0 malformed"), std::string::npos) << err;
}

// One HTTP request to 127.0.0.1:`port`, the connection closed after it: the status and the
// body of the answer, -1 when none came.
std::pair<int, std::string> http(int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string in;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char chunk[4096];
        // Reads until the lobby closes the connection, so the call depends on the lobby closing
        // after its answer. If the connection fails, `in` stays empty and the status is -1.
        for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) in.append(chunk, n);
    }
    close(fd);
    if (in.compare(0, 9, "HTTP/1.1 ") != 0) return {-1, in};
    const std::size_t body = in.find("\r\n\r\n");
    // "HTTP/1.1 " takes 9 characters, so the status is the three from index 9: "HTTP/1.1 204"
    // gives 204. The body starts after the 4 characters of the blank line.
    return {std::stoi(in.substr(9, 3)), body == std::string::npos ? "" : in.substr(body + 4)};
}

// `target` may carry a query. An empty body still sends Content-Length: 0.
std::string post(const std::string& target, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: lobby\r\nContent-Type: text/plain\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Finds string values alone, written with no space after the colon, and does not undo escapes. In
// {"code":"AB"} the key is found at 1 and is 8 long, the closing quote is at 11, and 11 - 1 - 8
// gives the 2 characters of the value. A missing name gives an empty string.
std::string json_field(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return "";
    return json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
}

TEST(LobbyProcess, TwoPagesMeetOverHttpOnAPortTheSystemChoseAndASlowOrHugeRequestIsRefused)
{
    const testing_support::TempDir dir("lobby-http");
    Lobby l(dir, "lobby", {"--http", "0", "--http-origin", "*"});
    int port = 0;
    // Port 0 leaves the choice to the system, so the test learns the port from the lobby's error
    // output, looking every 50 ms for about 5 s.
    for (int i = 0; i < 100 && port == 0; ++i) {
        const std::string err = l.process.err();
        const std::size_t at = err.find("pages meet on HTTP port ");
        if (at != std::string::npos)
            port = std::stoi(err.substr(at + 24));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(port, 0) << l.process.err();
    const auto [opened, room] = http(port, post("/open", ""));
    ASSERT_EQ(opened, 200) << room;
    const std::string code = json_field(room, "code"), token = json_field(room, "token");
    const std::string as_host = "?code=" + code + "&token=" + token;
    EXPECT_EQ(http(port, post("/offer" + as_host, "the offer")).first, 204);
    const auto [joined, seat] = http(port, post("/join?code=" + code, ""));
    ASSERT_EQ(joined, 200) << seat;
    // The joiner has a token of its own from the join; the host's, from the open, stays in
    // as_host.
    const std::string as_joiner = "?code=" + code + "&token=" + json_field(seat, "token");
    EXPECT_EQ(http(port, "GET /offer" + as_joiner + " HTTP/1.1\r\n\r\n"),
              std::make_pair(200, std::string("the offer")));
    EXPECT_EQ(http(port, post("/answer" + as_joiner, "the answer")).first, 204);
    EXPECT_EQ(http(port, "GET /answer" + as_host + " HTTP/1.1\r\n\r\n"),
              std::make_pair(200, std::string("the answer")));
    // A body larger than a description is refused before it is read.
    EXPECT_EQ(http(port, "POST /offer HTTP/1.1\r\nContent-Length: 100000\r\n\r\n").first, 413);
    // A connection that never finishes its request is answered and closed after a few seconds,
    // and the lobby answers others meanwhile.
    const int slow = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(connect(slow, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    send(slow, "GET /op", 7, MSG_NOSIGNAL);
    // Served on a second connection while the unfinished one is still waiting, which is why it
    // comes before the blocking recv on `slow`.
    EXPECT_EQ(http(port, post("/open", "")).first, 200);
    char chunk[256];
    const ssize_t n = recv(slow, chunk, sizeof chunk, 0);
    // Closed before the count of connections below, where it would otherwise take up one of this
    // address's places.
    close(slow);
    ASSERT_GT(n, 12);
    EXPECT_EQ(std::string(chunk, 12), "HTTP/1.1 408");
    // One address holds 8 connections at most: a ninth is closed at once, unanswered, and
    // another address is answered meanwhile.
    std::vector<int> held;
    for (int i = 0; i < 9; ++i) {
        held.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(connect(held.back(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Gives the lobby time to take the connections in order, so that the last one is the one
        // over the limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The system completes a connect before the program accepts it, so even the ninth succeeds;
    // the refusal shows as a recv of 0. Were the connection left open, recv would give -1 after
    // these 2 s instead of blocking.
    timeval wait{2, 0};
    setsockopt(held.back(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(recv(held.back(), chunk, sizeof chunk, 0), 0);
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000102);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    ASSERT_EQ(connect(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string request = post("/open", "");
    send(other, request.data(), request.size(), MSG_NOSIGNAL);
    ASSERT_GT(recv(other, chunk, sizeof chunk, 0), 12);
    EXPECT_EQ(std::string(chunk, 12), "HTTP/1.1 200");
    close(other);
    for (const int fd : held) close(fd);
    // The UDP side pairs as before, beside it.
    EXPECT_EQ(pair(l.address(), l.address(), 2), "");
    EXPECT_EQ(l.process.stop(), 0);
}

}  // namespace
