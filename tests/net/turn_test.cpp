// The relay client against a private coturn on 127.0.0.1 (skipped where coturn is not
// installed): the address a binding request tells, an allocation with short-lived credentials of
// the shared-secret scheme, and a peer's datagrams through the relayed address both ways; the
// same over IPv6 alone, in a network namespace relay6_test.sh makes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link.h"
#include "relay.h"
#include "server.h"
#include "turn.h"

extern char** environ;

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr const char* coturn = "/usr/bin/turnserver";
const std::string secret = "a secret of the test's";

sockaddr_in6 loopback(int port, std::uint32_t address = INADDR_LOOPBACK)
{
    return net::ipv4(address, port);
}

struct Open : net::Socket {
    Open()
    {
        std::string why;
        if (!open(0, why)) ADD_FAILURE() << why;
    }
};

// An address of `text` (IPv4 or IPv6) with `port`.
sockaddr_in6 at(const std::string& text, int port)
{
    sockaddr_in6 a{};
    if (in_addr v4{}; inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return net::ipv4(ntohl(v4.s_addr), port);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET6, text.c_str(), &a.sin6_addr) != 1) ADD_FAILURE() << text;
    return a;
}

// coturn on a free port of `ip` (the loopback's by default), relaying from ports of that
// address, its files in a folder of its own.
struct Coturn {
    const int port = net_tests::free_udp_port();
    const std::string ip;
    std::string folder;
    pid_t pid = -1;

    explicit Coturn(const std::vector<std::string>& more = {}, std::string listen = "127.0.0.1")
        : ip(std::move(listen))
    {
        char name[] = "/tmp/coturn-XXXXXX";
        folder = mkdtemp(name);
        const int low = 20000 + (port * 7) % 30000;
        std::vector<std::string> args = {coturn,
                                         "-n",
                                         "--listening-ip=" + ip,
                                         "--listening-port=" + std::to_string(port),
                                         "--relay-ip=" + ip,
                                         "--min-port=" + std::to_string(low),
                                         "--max-port=" + std::to_string(low + 200),
                                         "--use-auth-secret",
                                         "--static-auth-secret=" + secret,
                                         "--realm=ruckon.test",
                                         "--no-tls",
                                         "--no-dtls",
                                         "--no-cli",
                                         "--allow-loopback-peers",
                                         "--log-file=" + folder + "/log",
                                         "--pidfile=" + folder + "/pid",
                                         "--userdb=" + folder + "/db"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // What it says goes to its log; the rest (sockets of kinds this machine has not) nowhere.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, coturn, &quiet, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&quiet);
    }
    ~Coturn()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
    sockaddr_in6 address() const { return at(ip, port); }
    // Answering binding requests: up.
    bool up(const net::Socket& s) const
    {
        for (int i = 0; i < 20; ++i) {
            sockaddr_in6 mapped{};
            std::string line;
            if (net::turn::binding(s, address(), mapped, line)) return true;
        }
        return false;
    }
};

// The game's next datagram: from the relay's server, a peer's `sent`, unwrapped, with the peer
// in `who`.
bool came_through(net::Socket& game, const net::turn::Client& relay,
                  const std::vector<std::uint8_t>& sent, sockaddr_in6& who)
{
    std::vector<std::uint8_t> bytes, inner;
    std::size_t size = 0;
    sockaddr_in6 from{};
    if (!game.receive(bytes, size, from, 2000 * ms)) return false;
    EXPECT_TRUE(net::same_address(from, relay.server()));
    if (!relay.unwrap(bytes.data(), size, inner, who)) return false;
    EXPECT_EQ(inner, sent);
    return true;
}

net::turn::Credentials fresh(const std::string& key = secret, std::int64_t in_s = 600)
{
    net::turn::Credentials c;
    lobby::relay_credentials(key, std::time(nullptr) + in_s, "ruckon", c.username, c.password);
    return c;
}

TEST(Relay, TheSharedSecretSchemesCredentials)
{
    net::turn::Credentials c;
    lobby::relay_credentials("north wind", 1700000000, "ruckon", c.username, c.password);
    EXPECT_EQ(c.username, "1700000000:ruckon");
    // The keyed SHA-1 of the username under the secret, in base64.
    EXPECT_EQ(c.password, "p/uryDiKPy2HE072hKnwPCDAhUQ=");
}

TEST(Relay, APeerAndTheGameTalkThroughTheRelayBothWaysAndAStrangerIsKeptOut)
{
    if (access(coturn, X_OK) != 0) GTEST_SKIP() << "coturn is not installed";
    Coturn server;
    Open game, peer;
    ASSERT_TRUE(server.up(game));
    sockaddr_in6 mapped{};
    std::string line;
    ASSERT_TRUE(net::turn::binding(game, server.address(), mapped, line)) << line;
    EXPECT_EQ(net::port_of(mapped), game.port());

    net::turn::Client relay(game, server.address(), fresh());
    ASSERT_TRUE(relay.allocate(line)) << line;
    EXPECT_EQ(net::port_of(relay.mapped()), game.port());
    EXPECT_NE(net::port_of(relay.relayed()), server.port);
    ASSERT_TRUE(relay.permit(loopback(peer.port()), line)) << line;

    // The peer sends to the relayed address; the game has it from the server, unwrapped.
    const std::vector<std::uint8_t> hello = {'R', 'K', '9', '7', 1, 2, 3};
    peer.send(relay.relayed(), hello);
    sockaddr_in6 who{};
    ASSERT_TRUE(came_through(game, relay, hello, who));
    EXPECT_EQ(net::port_of(who), peer.port());
    // And back: the peer has it from the relayed address.
    const std::vector<std::uint8_t> back(1200, 'b');
    relay.send(who, back);
    std::vector<std::uint8_t> bytes, inner;
    std::size_t size = 0;
    sockaddr_in6 from{};
    ASSERT_TRUE(peer.receive(bytes, size, from, 2000 * ms));
    EXPECT_TRUE(net::same_address(from, relay.relayed()));
    EXPECT_EQ(bytes, back);
    // The game's own datagrams are not the protocol's, nor is a data indication taken from
    // something malformed.
    EXPECT_FALSE(net::turn::is_stun(hello.data(), hello.size()));
    EXPECT_FALSE(relay.unwrap(hello.data(), hello.size(), inner, who));

    // From an address with no permission nothing comes through.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in stranger{};
    stranger.sin_family = AF_INET;
    stranger.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&stranger), sizeof stranger), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(net::port_of(relay.relayed())));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, hello.data(), hello.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
    EXPECT_FALSE(game.receive(bytes, size, from, 500 * ms));
}

TEST(Relay, CredentialsOfAnotherSecretOrExpiredAreRefusedWithALine)
{
    if (access(coturn, X_OK) != 0) GTEST_SKIP() << "coturn is not installed";
    Coturn server;
    Open game;
    ASSERT_TRUE(server.up(game));
    const struct {
        const char* name;
        net::turn::Credentials credentials;
    } cases[] = {{"another secret", fresh("not the secret")}, {"expired", fresh(secret, -60)}};
    for (const auto& c : cases) {
        net::turn::Client relay(game, server.address(), c.credentials);
        std::string line;
        EXPECT_FALSE(relay.allocate(line)) << c.name;
        EXPECT_NE(line.find("the relay 127.0.0.1:" + std::to_string(server.port) + " refused"),
                  std::string::npos)
            << c.name << ": " << line;
    }
}

TEST(Relay, WhenTheServersNonceGoesStaleTheNextPermissionIsSentAgainWithTheNewOne)
{
    if (access(coturn, X_OK) != 0) GTEST_SKIP() << "coturn is not installed";
    Coturn server({"--stale-nonce=1"});
    Open game;
    ASSERT_TRUE(server.up(game));
    auto client = std::make_unique<net::turn::Client>(game, server.address(), fresh());
    std::string line;
    ASSERT_TRUE(client->allocate(line)) << line;
    net::turn::Client& relay = *client;
    game.use_relay(std::move(client));
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

    // A peer on another address, let through only now, with the nonce gone stale.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&other), sizeof other), 0);
    socklen_t length = sizeof other;
    getsockname(fd, reinterpret_cast<sockaddr*>(&other), &length);
    const sockaddr_in6 peer = net::ipv4(INADDR_LOOPBACK + 1, ntohs(other.sin_port));
    relay.permit_soon(peer);
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    sockaddr_in6 from{};
    // The server's refusal and its answer to the request sent again, taken as nothing.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(game.receive(bytes, size, from, 100 * ms));

    const std::vector<std::uint8_t> hello = {'R', 'K', '9', '7', 4};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(net::port_of(relay.relayed())));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, hello.data(), hello.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
    // The peer's datagram, unwrapped by the socket, as from the peer.
    bool came = false;
    for (int i = 0; i < 20 && !came; ++i) came = game.receive(bytes, size, from, 100 * ms);
    ASSERT_TRUE(came);
    EXPECT_TRUE(net::same_address(from, peer));
    EXPECT_EQ(bytes, hello);
}

// A socket of its own on `address`, any port.
struct Bound {
    int fd = -1;
    sockaddr_in6 address{};
    explicit Bound(const std::string& text)
    {
        address = at(text, 0);
        fd = socket(AF_INET6, SOCK_DGRAM, 0);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot bind " << text;
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Bound() { close(fd); }
    void send(const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) const
    {
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
};

// A relay on an IPv6 address, in a namespace with no IPv4 but the loopback's: the relayed
// address is IPv6 too, and a peer and the game talk through it as over IPv4. The addresses
// are the namespace's, named by relay6_test.sh (TEST_IPV6_ADDRESSES: the relay's, a peer's and a
// stranger's, each a /64 of one network).
TEST(Relay, OverIPv6ThePeerAndTheGameTalkThroughTheRelayAndAStrangerIsKeptOut)
{
    const char* named = std::getenv("TEST_IPV6_ADDRESSES");
    if (!named) GTEST_SKIP() << "runs in the network namespace of relay6_test.sh";
    if (access(coturn, X_OK) != 0) GTEST_SKIP() << "coturn is not installed";
    std::vector<std::string> ips;
    for (std::string rest = named; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        ips.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    ASSERT_EQ(ips.size(), 3u) << named;
    Coturn server({}, ips[0]);
    Open game;
    ASSERT_TRUE(server.up(game));
    sockaddr_in6 mapped{};
    std::string line;
    ASSERT_TRUE(net::turn::binding(game, server.address(), mapped, line)) << line;
    EXPECT_FALSE(net::is_ipv4(mapped));
    EXPECT_EQ(net::port_of(mapped), game.port());

    net::turn::Client relay(game, server.address(), fresh());
    ASSERT_TRUE(relay.allocate(line)) << line;
    EXPECT_TRUE(net::same_address(relay.relayed(), at(ips[0], net::port_of(relay.relayed()))))
        << net::address_text(relay.relayed());
    EXPECT_NE(net::port_of(relay.relayed()), server.port);
    const Bound peer(ips[1]);
    ASSERT_TRUE(relay.permit(peer.address, line)) << line;

    // The peer to the relayed address, unwrapped as from the peer; and back, from the relayed
    // address.
    const std::vector<std::uint8_t> hello = {'R', 'K', '9', '7', 6};
    peer.send(relay.relayed(), hello);
    sockaddr_in6 who{};
    ASSERT_TRUE(came_through(game, relay, hello, who));
    EXPECT_TRUE(net::same_address(who, peer.address)) << net::address_text(who);
    const std::vector<std::uint8_t> back(1200, 'b');
    relay.send(who, back);
    std::vector<std::uint8_t> got(1500);
    sockaddr_in6 sender{};
    socklen_t length = sizeof sender;
    const ssize_t n =
        recvfrom(peer.fd, got.data(), got.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    ASSERT_EQ(n, static_cast<ssize_t>(back.size()));
    got.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(got, back);
    EXPECT_TRUE(net::same_address(sender, relay.relayed()));

    // An address of the same network with no permission: nothing comes through.
    const Bound stranger(ips[2]);
    stranger.send(relay.relayed(), hello);
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    sockaddr_in6 from{};
    EXPECT_FALSE(game.receive(bytes, size, from, 500 * ms));
}

}  // namespace
