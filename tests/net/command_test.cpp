// The installed command on two machines: what the game ends with comes out of `ruckon97 --join`,
// through run and, on the sound path, the music player that runs the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "relay.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A tree laid out as `make install` lays it: the command in usr/games, the staged game folder as
// the installed one beside it. Each machine has a home of its own.
struct Installed {
    TempDir temp;
    const fs::path tree = fs::path(temp.path()) / "tree";
    const fs::path command = tree / "usr/games/ruckon97";

    Installed()
    {
        fs::create_directories(command.parent_path());
        fs::create_directories(tree / "usr/lib");
        fs::copy_file(COMMAND_PROGRAM, command);
        fs::create_directory_symlink(game_dir(), tree / "usr/lib/ruckon97");
    }

    Env machine(const std::string& name, const Env& extra = {}) const
    {
        const fs::path home = fs::path(temp.path()) / name;
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        Env env = {{"HOME", home.string()},
                   {"PATH", "/usr/bin:/bin"},
                   {"RUCKON_HOST", "headless"},
                   {"RUCKON_CLOCK", "12:00:00"},
                   {"XDG_DATA_HOME", ""},
                   {"XDG_CONFIG_HOME", (home / "config").string()},
                   {"XDG_RUNTIME_DIR", (home / "runtime").string()}};
        for (const auto& [k, v] : extra) env[k] = v;
        return env;
    }
};

TEST(CommandOnTwoMachines, JoinEndsWithThreeWhenTheHostIsKilled)
{
    ASSERT_EQ(missing_from_staged({"run", "setup", "intro.exe", "ruckon", "DMP", "mixstow",
                                   "mixback", "MUSIC.S3M"}),
              "");
    for (const char* settings : {"00000", "52513"}) {
        SCOPED_TRACE(settings);
        Installed in;
        const fs::path shots = fs::path(in.temp.path()) / "shots";
        fs::create_directory(shots);
        const fs::path script = fs::path(in.temp.path()) / "script";
        // The intro skipped; the host's menu shot once both are in the game.
        write_file(script, "intro: 500 key 1 down\nintro: 540 key 1 up\nruckon: 1500 shot menu\n");
        for (const char* name : {"host", "joiner"}) {
            const RunResult set = run_program({in.command.string(), "--setup", settings},
                                              in.machine(name), fs::path(in.temp.path()).string());
            ASSERT_EQ(set.code, 0) << set.err;
        }
        const int port = net_tests::free_udp_port();
        PtyRun host({in.command.string(), "--host", std::to_string(port)},
                    in.machine("host", {{"RUCKON_SCRIPT", script.string()},
                                        {"RUCKON_SHOTS", shots.string()},
                                        {"TERM", "xterm"}}),
                    fs::path(in.temp.path()).string());
        RunResult joined;
        std::thread joiner([&] {
            joined =
                run_program({in.command.string(), "--join", "127.0.0.1:" + std::to_string(port)},
                            in.machine("joiner"), fs::path(in.temp.path()).string(), "", 60);
        });
        const bool in_game = wait_until([&] { return fs::exists(shots / "menu.png"); }, 30);
        host.kill(SIGKILL);
        joiner.join();
        ASSERT_TRUE(in_game) << host.output() << joined.err;
        EXPECT_FALSE(joined.timed_out);
        EXPECT_EQ(joined.code, 3) << joined.err;
        EXPECT_NE(joined.err.find("the other machine has not answered for 5 s"), std::string::npos)
            << joined.err;
    }
}

}  // namespace
