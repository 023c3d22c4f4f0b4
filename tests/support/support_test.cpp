// The support library's own promises: what reaches a program a test runs, the time limit,
// large inputs, and game folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support.h"

namespace {

using namespace testing_support;

TEST(SupportTest, ProgramsGetTheScrubbedEnvironmentWithTheTestsChanges)
{
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr) << "the test program starts scrubbed";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(runtime, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Set by the test program itself, after the scrub: still kept from the programs it runs.
    setenv("RUCKON_HEAP", "1000", 1);
    setenv("SDL_AUDIODRIVER", "bogus", 1);
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    // Given an empty value in the run below: the program must not see it at all, not even as an
    // empty variable.
    setenv("SUPPORT_TEST_KEPT", "yes", 1);
    const RunResult r = run_program(
        {"/usr/bin/env"},
        {{"RUCKON_CLOCK", "01:02:03"}, {"SUPPORT_TEST_KEPT", ""}, {"SUPPORT_TEST_ADDED", "a b"}});
    // Removed before the next ASSERT, which returns on failure and would leave them set for later
    // tests.
    unsetenv("RUCKON_HEAP");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SUPPORT_TEST_KEPT");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("RUCKON_CLOCK=01:02:03"));
    EXPECT_TRUE(has("SUPPORT_TEST_ADDED=a b"));
    EXPECT_TRUE(has(std::string("XDG_RUNTIME_DIR=") + runtime));
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("RUCKON_HEAP=", 0), 0u) << line;
        EXPECT_NE(line.rfind("SDL_", 0), 0u) << line;
        EXPECT_NE(line.rfind("WAYLAND_DISPLAY=", 0), 0u) << line;
        EXPECT_NE(line.rfind("SUPPORT_TEST_KEPT=", 0), 0u) << "an empty value removes" << line;
    }
}

// exec turns the shell itself into a sleep, so the 0.5 s limit has two processes to end: that one
// and the background sleep, whose pid is the first output line.
TEST(SupportTest, TimeLimitEndsTheWholeProcessGroup)
{
    // The shell leaves a child behind that holds the output pipe open.
    const RunResult r =
        run_program({"/bin/sh", "-c", "sleep 30 & echo $!; exec sleep 30"}, {}, ".", "", 0.5);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.code, 128 + SIGKILL);
    const std::string left_behind = lines_of(r.out).at(0);
    // The third word of the stat file is the state. A zombie counts as gone: it has ended, and its
    // entry only waits to be collected by its parent.
    auto gone = [&] {
        std::ifstream stat_file("/proc/" + left_behind + "/stat");
        std::string pid, name, state;
        return !(stat_file >> pid >> name >> state) || state == "Z";
    };
    EXPECT_TRUE(wait_until(gone, 5)) << "the background sleep still runs";

    const RunResult quick = run_program({"/bin/sh", "-c", "exit 3"}, {}, ".", "", 5);
    EXPECT_FALSE(quick.timed_out);
    EXPECT_EQ(quick.code, 3);
}

// The background sleep holds the output pipe open for 30 s, so a run that waited for the pipe's
// end would hit the 20 s limit.
TEST(SupportTest, RunEndsWithTheProgramThoughItLeftAProcessHoldingTheOutput)
{
    const RunResult r =
        run_program({"/bin/sh", "-c", "sleep 30 & echo $!; exit 4"}, {}, ".", "", 20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 4);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 1u);
    // No time limit struck here, so the test ends the leftover sleep itself.
    kill(std::stoi(lines[0]), SIGKILL);
}

TEST(SupportTest, InputLargerThanAPipeGoesThroughAndUnreadInputIsNoError)
{
    std::string input(3 << 20, '\0');
    // The pattern repeats every 251 bytes, which does not divide a block of 4096, so a lost or
    // swapped block shows; i = 36 gives 252 % 251 = 1.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7 % 251);
    const RunResult echoed = run_program({"/bin/cat"}, {}, ".", input);
    EXPECT_EQ(echoed.code, 0);
    // EXPECT_EQ would print both 3 MiB strings on failure.
    EXPECT_TRUE(echoed.out == input) << echoed.out.size() << " bytes came back";
    // This program exits without reading; with SIGPIPE ignored by the test main, writing to it
    // fails with EPIPE instead of ending the tests.
    const RunResult ignored = run_program({"/bin/true"}, {}, ".", input);
    EXPECT_EQ(ignored.code, 0);
}

TEST(SupportTest, GameFolderCopiesStagedFilesFoundRegardlessOfCase)
{
    GameFolder game({"RUCKON.QBM", "nosuch.exe", "sprites.qbm", "NOTHERE.DAT"});
    EXPECT_EQ(game.missing(), "nosuch.exe, NOTHERE.DAT");
    EXPECT_EQ(game.read("ruckon.qbm"), read_file(game_dir() + "/ruckon.qbm"));
    struct stat copy {
    }, staged{};
    // lstat looks at the entry itself, so a symbolic link would fail S_ISREG; a hard link would
    // share the staged file's inode.
    ASSERT_EQ(lstat(game.file("sprites.qbm").c_str(), &copy), 0);
    ASSERT_EQ(stat((game_dir() + "/sprites.qbm").c_str(), &staged), 0);
    EXPECT_TRUE(S_ISREG(copy.st_mode));
    EXPECT_NE(copy.st_ino, staged.st_ino) << "a copy: a test may change it freely";
    EXPECT_NE(game.runtime(), game.path());
    // The whole map is compared, so an extra variable would fail too.
    EXPECT_EQ(game.headless_env({{"RUCKON_TIMEOUT", "5"}}),
              (Env{{"RUCKON_HOST", "headless"},
                   {"RUCKON_TIMEOUT", "5"},
                   {"XDG_RUNTIME_DIR", game.runtime().string()}}));
}

}  // namespace
