// run's wait for Esc after the game on the no-sound path, on a pseudo-terminal and without
// one, and the terminal given back on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "harness.h"

namespace {

using launcher_test::GameDir;
using launcher_test::PtyRun;

// The stand-in game runs until the test creates "go", so that keys can be typed meanwhile.
class EscapeWait : public testing::Test {
protected:
    void SetUp() override
    {
        dir.stand_ins();
        dir.stand_in("ruckon", "wait-for go");
        dir.write("ruckon.cfg", "0\r\n");
        dir.link("run", RUN_PROGRAM);
    }

    bool game_running() const
    {
        const auto calls = dir.calls();
        return !calls.empty() && calls.back().front() == "ruckon";
    }

    // Starts run, waits for the game, types `left_over` while it runs, ends the game and
    // waits until run reads single keys.
    std::unique_ptr<PtyRun> start_until_wait(const std::string& left_over)
    {
        auto pty = dir.start_on_terminal({"./run"}, {{"TERM", "xterm"}});
        EXPECT_TRUE(launcher_test::wait_until([&] { return game_running(); }, 10));
        if (!left_over.empty()) {
            pty->send(left_over);
            // The echo shows that the terminal has taken the keys in.
            EXPECT_TRUE(pty->wait_for_output("^["));
        }
        dir.write("go", "");
        EXPECT_TRUE(pty->wait_for_raw_mode(true));
        return pty;
    }

    GameDir dir;
};

TEST_F(EscapeWait, LeftOverKeysAndArrowsDoNotEndItEscDoes)
{
    auto pty = start_until_wait(
        "\x1b"
        "a\x1b");
    EXPECT_TRUE(pty->still_running_after(0.3)) << "the keys typed during the game are dropped";
    pty->send("\x1b[A");
    EXPECT_TRUE(pty->still_running_after(0.3)) << "an arrow key is no Esc";
    pty->send("\x1b[15~");
    EXPECT_TRUE(pty->still_running_after(0.3)) << "nor is a function key";
    pty->send("\x1b");
    EXPECT_EQ(pty->wait_exit(5), 0);
    EXPECT_FALSE(pty->raw_mode()) << "the terminal's own mode is back";
    EXPECT_EQ(dir.calls().size(), 2u);
}

TEST_F(EscapeWait, TerminalComesBackOnSignals)
{
    struct Case {
        const char* name;
        int sig;
        const char* keys;  // typed in place of sending the signal
    };
    const Case cases[] = {{"Ctrl+C", SIGINT, "\x03"}, {"SIGTERM", SIGTERM, nullptr}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "go");
        std::filesystem::remove(dir.path() / "calls.log");
        auto pty = start_until_wait("");
        if (c.keys)
            pty->send(c.keys);
        else
            pty->kill(c.sig);
        int sig = 0;
        EXPECT_EQ(pty->wait_exit(5, &sig), -1) << c.name;
        EXPECT_EQ(sig, c.sig) << c.name;
        EXPECT_FALSE(pty->raw_mode()) << c.name;
        const std::string& out = pty->output();
        EXPECT_NE(out.rfind("\x1b[0m\x1b[?25h"), std::string::npos)
            << c.name << ": colours and cursor back";
        EXPECT_NE(out.rfind("\x1b[0 q"), std::string::npos)
            << c.name << ": the terminal's cursor shape back";
    }
}

// Without a terminal the wait takes the headless script's keys, on run's own clock, which the
// game's time has moved on: the end of standard input ends nothing, a key but Esc neither (the
// time limit then ends run); with no script there is nobody to type and it is over at once.
TEST_F(EscapeWait, WithoutATerminalTheScriptsEscEndsIt)
{
    dir.write("go", "");
    struct Case {
        const char* name;
        const char* script;  // none: no RUCKON_SCRIPT
        int code;
    };
    const Case cases[] = {
        {"no script", nullptr, 0},
        {"run's Esc",
         "run: 3000 key 30 down\nrun: 3040 key 30 up\n"
         "run: 4000 key 1 down\nrun: 4040 key 1 up\n",
         0},
        {"only an A", "run: 3000 key 30 down\nrun: 3040 key 30 up\n", 124},
        {"an Esc for the game alone", "ruckon: 3000 key 1 down\nruckon: 3040 key 1 up\n", 124},
    };
    for (const Case& c : cases) {
        launcher_test::Env env{{"RUCKON_TIMEOUT", "60"}};
        if (c.script) {
            dir.write("script.txt", c.script);
            env["RUCKON_SCRIPT"] = (dir.path() / "script.txt").string();
        }
        const launcher_test::Outcome o = dir.run({"./run"}, env, "");
        EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.err;
    }
}

// A launch recorded with the script's Esc replays headless, without the script, to its end:
// the wait reads the recording as it read the keyboard.
TEST_F(EscapeWait, ARecordedLaunchReplaysThroughTheWait)
{
    dir.write("go", "");
    dir.write("script.txt", "run: 3000 key 1 down\nrun: 3040 key 1 up\n");
    const launcher_test::Outcome made =
        dir.run({"./run"}, {{"RUCKON_SCRIPT", (dir.path() / "script.txt").string()},
                            {"RUCKON_RECORD", (dir.path() / "launch.rec").string()}});
    ASSERT_EQ(made.code, 0) << made.err;
    const launcher_test::Outcome replayed =
        dir.run({"./run"}, {{"RUCKON_REPLAY", (dir.path() / "launch.rec").string()}});
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, made.out);
}

// The launcher's screen on a terminal: colours by number, the cleared screen, the underline
// cursor, the bar in bright white on blue.
TEST_F(EscapeWait, ColoursAndCursorOnATerminal)
{
    auto pty = start_until_wait("");
    EXPECT_TRUE(pty->still_running_after(0.3));
    pty->send("\x1b");
    EXPECT_EQ(pty->wait_exit(5), 0);
    const std::string& out = pty->output();
    const std::string green = "\x1b[0;92;40m", white_on_blue = "\x1b[0;97;44m";
    const std::size_t first_green = out.find(green);
    const std::size_t clear = out.find("\x1b[2J\x1b[H");
    const std::size_t underline = out.find("\x1b[3 q");
    const std::size_t bar = out.find(white_on_blue + " Ruckon '97 Startup");
    ASSERT_NE(bar, std::string::npos);
    EXPECT_LT(first_green, clear);
    EXPECT_LT(clear, underline);
    EXPECT_LT(underline, bar);
    EXPECT_NE(out.find(green, bar), std::string::npos);
    EXPECT_NE(out.find("SoundCard:       None"), std::string::npos);
}

}  // namespace
