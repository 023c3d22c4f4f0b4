// Two machines that meet by a code through a lobby on 127.0.0.1: the host says its code, the
// joiner gives it and finds the host, and both play one game in step; and the lines and exit
// codes when there is no lobby, or no host with the code.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "relay.h"
#include "support.h"

namespace {

using namespace testing_support;

struct Lobby {
    const int port = net_tests::free_udp_port();
    PtyRun run{{LOBBY_PROGRAM, "--bind", "127.0.0.1", "--port", std::to_string(port)}};
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    ~Lobby() { run.kill(SIGTERM); }
};

struct Machine {
    GameFolder folder{{"ruckon.qbm", "sprites.qbm", "hall.qbm", "credits.qbm"}};
    Env env(const Env& more) const
    {
        Env e = folder.headless_env({{"RUCKON_CLOCK", "12:00:00"},
                                     {"RUCKON_SCRIPT", "script"},
                                     {"RUCKON_NET_SCRIPT", "merged"}});
        for (const auto& [k, v] : more) e[k] = v;
        return e;
    }
};

TEST(ByCode, TheHostSaysItsCodeTheJoinerGivesItAndBothPlayOneGame)
{
    Lobby lobby;
    ASSERT_TRUE(lobby.run.wait_for_output("pairing on UDP port")) << lobby.run.output();
    Machine host, joiner;
    // Both in the menu a moment, the joiner's Down there; the host's Esc ends the game on both.
    host.folder.write("script", "2500 key 1 down\n2540 key 1 up\n");
    joiner.folder.write("script", "2000 key 80 down\n2040 key 80 up\n");
    // The host's standard error goes to a file, read while it waits.
    RunResult hosted;
    std::thread hosting([&] {
        hosted = host.folder.run(
            {"/bin/sh", "-c", "exec \"$0\" Rk97 2> err", game_dir() + "/ruckon"},
            host.env({{"RUCKON_NET_HOST", "code"}, {"RUCKON_LOBBY", lobby.address()}}), "", 60);
    });
    std::string said_code;
    wait_until(
        [&] {
            static const std::regex said(R"(the code is ([0-9A-Z]{5}-[0-9A-Z]{5}): )");
            std::smatch m;
            const std::string err = host.folder.read("err").value_or("");
            if (std::regex_search(err, m, said)) said_code = m[1];
            return !said_code.empty();
        },
        20);
    RunResult joined;
    if (!said_code.empty()) {
        // Typed as a player might: in small letters.
        std::string code = said_code;
        for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        joined = joiner.folder.run(
            {game_dir() + "/ruckon", "Rk97"},
            joiner.env({{"RUCKON_NET_JOIN", code}, {"RUCKON_LOBBY", lobby.address()}}), "", 60);
    }
    hosting.join();
    const std::string host_err = host.folder.read("err").value_or("");
    ASSERT_FALSE(said_code.empty()) << host_err;
    EXPECT_EQ(joined.code, 0) << joined.err << "host: " << host_err;
    EXPECT_EQ(hosted.code, 0) << host_err;
    EXPECT_NE(joined.err.find("joined 127.0.0.1:"), std::string::npos) << joined.err;
    EXPECT_NE(host_err.find(" joined; input delay"), std::string::npos) << host_err;
    // The lobby's late answers and the empty datagrams that open routers are not refused.
    for (const std::string* err : {&host_err, static_cast<const std::string*>(&joined.err)})
        EXPECT_NE(err->find(" 0 datagrams refused"), std::string::npos) << *err;
    // Both played the same input: the host's Esc, the joiner's Down.
    const auto host_played = host.folder.read("merged"),
               joiner_played = joiner.folder.read("merged");
    ASSERT_TRUE(host_played && joiner_played);
    EXPECT_EQ(*host_played, *joiner_played);
    EXPECT_NE(host_played->find("key 1 down"), std::string::npos) << *host_played;
    EXPECT_NE(host_played->find("key 80 down"), std::string::npos) << *host_played;
}

TEST(ByCode, WithoutALobbyOrAHostWithTheCodeThereIsNoGame)
{
    Lobby lobby;
    ASSERT_TRUE(lobby.run.wait_for_output("pairing on UDP port")) << lobby.run.output();
    const net_tests::SilentPort no_lobby, no_host;
    struct Case {
        Env env;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{{"RUCKON_NET_HOST", "code"}},
         "a game by a code needs a lobby, and RUCKON_LOBBY names none"},
        {{{"RUCKON_NET_JOIN", "7KQF2-M9XA0"}}, "needs a lobby"},
        {{{"RUCKON_NET_JOIN", "7KQF2-M9XA0"}, {"RUCKON_LOBBY", lobby.address()}},
         "no host waits with the code 7KQF2-M9XA0"},
        {{{"RUCKON_NET_JOIN", "7KQF2-M9XAU"}, {"RUCKON_LOBBY", lobby.address()}},
         "'7KQF2-M9XAU' is not a code"},
        {{{"RUCKON_NET_JOIN", "7KQF2-M9XA0"},
          {"RUCKON_LOBBY", "127.0.0.1:" + std::to_string(no_lobby.port())}},
         "no answer from the lobby"},
        {{{"RUCKON_NET_WATCH", "7KQF2-M9XA0"}}, "needs a lobby"},
        {{{"RUCKON_NET_WATCH", "7KQF2-M9XA0"}, {"RUCKON_LOBBY", lobby.address()}},
         "no host plays with the code 7KQF2-M9XA0"},
        {{{"RUCKON_NET_WATCH", "127.0.0.1:" + std::to_string(no_host.port())}},
         "no answer from the host 127.0.0.1:"},
        {{{"RUCKON_NET_WATCH", "127.0.0.1"}, {"RUCKON_NET_JOIN", "127.0.0.1"}},
         "RUCKON_NET_WATCH cannot be given with RUCKON_NET_HOST or RUCKON_NET_JOIN"},
    };
    for (const Case& c : cases) {
        Machine m;
        m.folder.write("script", "");
        const RunResult r = m.folder.run({game_dir() + "/ruckon", "Rk97"}, m.env(c.env), "", 30);
        EXPECT_EQ(r.code, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
