// Signals to a launch under way, headless, on a terminal: the launch, one process from run to the
// game, told to stop while the game sits in its menu or plays. Nothing of the launch may be left
// running, the voice volume goes back to what mixstow saved and the terminal to its own modes;
// killed outright, it leaves nothing behind, and the next launch starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "harness.h"
#include "host/mixer.h"

namespace {

namespace fs = std::filesystem;
using launcher_test::PtyRun;
using launcher_test::set_voice_volume;
using launcher_test::voice_volume;

constexpr std::uint8_t users_volume = 0x5A;

// The launch's processes but the shell that started run (which then became `sleep`).
std::string launch_processes(const std::string& marker, pid_t starter)
{
    std::string out;
    for (const auto& p : launcher_test::processes_with(marker))
        if (p.pid != starter) out += p.name + "(" + std::to_string(p.pid) + ") ";
    return out;
}

TEST(LaunchSignals, StopTheWholeLaunchAndGiveBackWhatItTook)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty()) GTEST_SKIP() << testing_support::game_dir() << " lacks " << missing;

    struct Case {
        int sig;
        int run_code;  // the game ends, mixback gives the volume back, run ends with 128 + N
    };
    const Case cases[] = {
        {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGQUIT, 128 + SIGQUIT}};
    for (const Case& c : cases) {
        const std::string what = std::string("the launch gets ") + strsignal(c.sig);
        launcher_test::GameDir dir;
        launcher_test::copy_game_directory(dir);
        dir.write("ruckon.cfg", "52513\r\n");
        dir.write("script.txt", "ruckon: 500 shot up\n");
        fs::create_directory(dir.path() / "shots");
        set_voice_volume(dir, users_volume);

        // Every process of this launch carries this entry in its environment.
        const std::string shots = (dir.path() / "shots").string();
        const std::string marker = "RUCKON_SHOTS=" + shots;
        // run is started from a shell, as from a terminal: the shell, not run, holds the
        // terminal's session, so nothing that run leaves behind is hung up when run ends.
        const std::unique_ptr<PtyRun> terminal = dir.start_on_terminal(
            {"/bin/sh", "-c", "./run; echo \"run ended with $?\"; exec sleep 30"},
            {{"TERM", "xterm"},
             {"RUCKON_SHOTS", shots},
             {"RUCKON_TIMEOUT", "86400"},
             {"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}});
        PtyRun& pty = *terminal;
        ASSERT_TRUE(launcher_test::wait_until(
            [&] { return fs::exists(dir.path() / "shots" / "up.png"); }, 60))
            << what << ": the game did not reach its menu\n"
            << pty.output();
        EXPECT_EQ(voice_volume(dir), 0xFF) << what << ": the game set it full";

        const auto launch = launcher_test::processes_with(marker);
        ASSERT_EQ(launch_processes(marker, pty.pid()),
                  "run(" + std::to_string(launch.back().pid) + ") ")
            << what << ": run, mixstow, DMP and the game are one process";
        ASSERT_EQ(kill(launch.back().pid, c.sig), 0);

        EXPECT_TRUE(
            pty.wait_for_output("run ended with " + std::to_string(c.run_code) + "\r\n", 30))
            << what << "\n"
            << pty.output();
        EXPECT_EQ(launch_processes(marker, pty.pid()), "") << what << ": left running";
        EXPECT_EQ(voice_volume(dir), users_volume) << what;
        EXPECT_FALSE(pty.raw_mode()) << what;
        EXPECT_NE(pty.output().rfind("\x1b[0m\x1b[?25h\x1b[0 q"), std::string::npos)
            << what << ": colours, cursor and its shape back";
    }
}

// Ctrl+C in the terminal, or the window's close button, while the game is in its menu: the
// game writes its closing page and ends normally, and run goes on to its wait for Esc.
TEST(LaunchSignals, TheGameLeftByCtrlCOrItsWindowShowsTheClosingPageThenRunWaits)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty()) GTEST_SKIP() << testing_support::game_dir() << " lacks " << missing;

    struct Case {
        const char* name;
        const char* script;
        const char* keys;  // typed once the game is up
    };
    const Case cases[] = {
        {"Ctrl+C", "ruckon: 500 shot up\n", "\x03"},
        {"the close button", "ruckon: 500 shot up\nruckon: 1000 close\n", ""},
    };
    launcher_test::GameDir dir;
    launcher_test::copy_game_directory(dir);
    dir.write("ruckon.cfg", "0\r\n");
    fs::create_directory(dir.path() / "shots");
    for (const Case& c : cases) {
        fs::remove(dir.path() / "shots" / "up.png");
        dir.write("script.txt", c.script);
        const std::unique_ptr<PtyRun> terminal = dir.start_on_terminal(
            {"./run"}, {{"TERM", "xterm"},
                        {"RUCKON_TIMEOUT", "86400"},
                        {"RUCKON_SHOTS", (dir.path() / "shots").string()},
                        {"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}});
        PtyRun& pty = *terminal;
        ASSERT_TRUE(launcher_test::wait_until(
            [&] { return fs::exists(dir.path() / "shots" / "up.png"); }, 60))
            << c.name << ": the game did not reach its menu\n"
            << pty.output();
        pty.send(c.keys);
        EXPECT_TRUE(pty.wait_for_output("Press ESC", 20)) << c.name << "\n" << pty.output();
        EXPECT_TRUE(pty.wait_for_raw_mode(true)) << c.name << ": run waits for Esc";
        EXPECT_TRUE(pty.still_running_after(0.3)) << c.name;
        pty.send("\x1b");
        EXPECT_EQ(pty.wait_exit(10), 0) << c.name;
        const std::string& out = pty.output();
        EXPECT_LT(out.find("Special thanx to"), out.find("Press ESC")) << c.name;
    }
}

// SIGKILL at the menu and in a match: the process goes with everything it ran, the folder's lock
// with it, and the next launch in the folder starts.
TEST(LaunchSignals, KilledOutrightItLeavesNothingAndTheNextLaunchStarts)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty()) GTEST_SKIP() << testing_support::game_dir() << " lacks " << missing;

    launcher_test::GameDir dir;
    launcher_test::copy_game_directory(dir);
    dir.write("ruckon.cfg", "52513\r\n");
    const std::string shots = (dir.path() / "shots").string();
    fs::create_directory(shots);
    const std::string marker = "RUCKON_SHOTS=" + shots;
    // The menu, or a match started from it with Enter on its first line.
    const char* scripts[] = {"ruckon: 500 shot there\n",
                             "ruckon: 500 key 28 down\nruckon: 550 key 28 up\n"
                             "ruckon: 4000 shot there\n"};
    for (int trial = 0; trial < 20; ++trial) {
        const std::string what = std::string(trial % 2 ? "in a match" : "at the menu") +
                                 ", trial " + std::to_string(trial);
        fs::remove(dir.path() / "shots" / "there.png");
        dir.write("script.txt", scripts[trial % 2]);
        const launcher_test::Env env{{"RUCKON_SHOTS", shots},
                                     {"RUCKON_TIMEOUT", "86400"},
                                     {"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}};
        const std::unique_ptr<PtyRun> terminal = dir.start_on_terminal({"./run"}, env);
        ASSERT_TRUE(launcher_test::wait_until(
            [&] { return fs::exists(dir.path() / "shots" / "there.png"); }, 60))
            << what << ": the game did not get there\n"
            << terminal->output();
        ASSERT_EQ(kill(terminal->pid(), SIGKILL), 0) << what;
        int sig = 0;
        terminal->wait_exit(10, &sig);
        EXPECT_EQ(sig, SIGKILL) << what;
        EXPECT_EQ(launch_processes(marker, 0), "") << what << ": left running";
    }
    dir.write("script.txt", "ruckon: 500 close\n");
    const launcher_test::Outcome next =
        dir.run({"./run"}, {{"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}});
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(next.out.find("already running"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("Press ESC"), std::string::npos) << next.out;
}

}  // namespace

// SIGKILL in a match leaves the card at the game's full volume and the player's in voice.vol;
// the next launch gives that back before it stows the volume again, so the player's is kept in
// voice.vol and is on the card when the launch ends.
TEST(LaunchSignals, KilledInAMatchTheNextLaunchGivesTheVolumeBackFirst)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty()) GTEST_SKIP() << testing_support::game_dir() << " lacks " << missing;

    launcher_test::GameDir dir;
    launcher_test::copy_game_directory(dir);
    dir.write("ruckon.cfg", "52513\r\n");
    const std::string shots = (dir.path() / "shots").string();
    fs::create_directory(shots);
    set_voice_volume(dir, users_volume);
    dir.write("script.txt",
              "ruckon: 500 key 28 down\nruckon: 550 key 28 up\nruckon: 4000 shot playing\n");
    const std::unique_ptr<PtyRun> terminal =
        dir.start_on_terminal({"./run"}, {{"RUCKON_SHOTS", shots},
                                          {"RUCKON_TIMEOUT", "86400"},
                                          {"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}});
    ASSERT_TRUE(
        launcher_test::wait_until([&] { return fs::exists(fs::path(shots) / "playing.png"); }, 60))
        << "the match did not start\n"
        << terminal->output();
    ASSERT_EQ(kill(terminal->pid(), SIGKILL), 0);
    int sig = 0;
    terminal->wait_exit(10, &sig);
    ASSERT_EQ(sig, SIGKILL);
    ASSERT_EQ(voice_volume(dir), 0xFF) << "the game's volume is left on the card";
    ASSERT_EQ(dir.read("voice.vol"), std::string(1, static_cast<char>(users_volume)));

    dir.write("script.txt", "ruckon: 500 close\n");
    const launcher_test::Outcome next =
        dir.run({"./run"}, {{"RUCKON_SCRIPT", (dir.path() / "script.txt").string()}});
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(dir.read("voice.vol"), std::string(1, static_cast<char>(users_volume)))
        << "the next launch stowed the game's volume";
    EXPECT_EQ(voice_volume(dir), users_volume);
    EXPECT_FALSE(dir.read("mixback.due"));
}
