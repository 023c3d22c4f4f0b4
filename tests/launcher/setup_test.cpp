// SETUP: the settings given as five characters or chosen in the terminal, written so that run
// reads them, and the combinations it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

namespace {

using launcher_test::GameDir;
using launcher_test::lines_of;
using launcher_test::PtyRun;

class Setup : public testing::Test {
protected:
    void SetUp() override
    {
        dir.link("setup", SETUP_PROGRAM);
        dir.link("run", RUN_PROGRAM);
        dir.stand_ins();
    }

    std::vector<std::string> report_of_run() const
    {
        std::vector<std::string> lines = lines_of(dir.run({"./run"}).out);
        if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
        return lines;
    }

    int files_named_like_the_settings() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (strcasecmp(entry.path().filename().c_str(), "ruckon.cfg") == 0) ++count;
        return count;
    }

    GameDir dir;
};

TEST_F(Setup, ParameterIsWrittenForRunAndReplacesOldSettings)
{
    dir.write("RUCKON.CFG", "05251\r\n");
    const launcher_test::Outcome o = dir.run({"./setup", "52513"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(dir.read("RUCKON.CFG"), "52513\r\n");
    EXPECT_EQ(files_named_like_the_settings(), 1);
    EXPECT_EQ(report_of_run(),
              (std::vector<std::string>{"SoundCard:       SoundBlaster 16", "Base I/O:        220h",
                                        "IRQ Line:        5", "DMA Channel:     1",
                                        "Sampling Rate:   32000 Hz"}));
}

// No file may grow past 0 bytes (but the output, through a pipe): the new settings cannot be
// written, and the old ones stay whole for run, with no temporary file left beside them.
TEST_F(Setup, AFullDiskKeepsTheOldSettings)
{
    dir.write("RUCKON.CFG", "05251\r\n");
    const launcher_test::Outcome o = dir.run(
        {"/bin/sh", "-c",
         "{ (trap '' XFSZ; ulimit -f 0; exec ./setup 52513); echo \"exit $?\"; } 2>&1 | cat"});
    EXPECT_EQ(lines_of(o.out),
              (std::vector<std::string>{
                  "setup: cannot write ruckon.cfg (write fault: the disk may be full)", "exit 1"}));
    EXPECT_EQ(dir.read("RUCKON.CFG"), "05251\r\n");
    int temporary = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        temporary += entry.path().filename().string().rfind(".rk97-", 0) == 0;
    EXPECT_EQ(temporary, 0);
}

TEST_F(Setup, NoCardIsTheNoSoundPathOfRun)
{
    EXPECT_EQ(dir.run({"./setup", "00000"}).code, 0);
    EXPECT_EQ(report_of_run(), std::vector<std::string>{"SoundCard:       None"});
}

TEST_F(Setup, RefusesWhatRunWouldNotRecognise)
{
    struct Case {
        const char* item;
        const char* says;
    };
    const Case cases[] = {
        {"32513", "not a sound card"},    {"53513", "not a base I/O port"},
        {"52313", "not an IRQ line"},     {"52523", "not a DMA channel"},
        {"52515", "not a sampling rate"}, {"5251", "five characters"},
        {"525134", "five characters"},    {"0abcd", "digit"},
    };
    for (const Case& c : cases) {
        const launcher_test::Outcome o = dir.run({"./setup", c.item});
        EXPECT_EQ(o.code, 2) << c.item;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.item << ": " << o.err;
        EXPECT_EQ(files_named_like_the_settings(), 0) << c.item;
    }
}

TEST_F(Setup, WithoutTerminalOrParameterSaysHowToUseIt)
{
    const launcher_test::Outcome o = dir.run({"./setup"});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("setup CPIDR"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("52513"), std::string::npos) << o.err;
    EXPECT_EQ(files_named_like_the_settings(), 0);
}

// Up and Down move the choice (round the list), Enter takes it, Esc goes back a page.
TEST_F(Setup, ChosenWithArrowsAndEnter)
{
    struct Case {
        const char* name;
        const char* old_settings;  // nullptr: none yet
        std::vector<std::string> keys;
        int exit_code;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        {"the usual settings", nullptr, {"\r", "\r", "\r", "\r", "\r"}, 0, "52514\r\n"},
        {"other choices, one taken back",
         nullptr,
         {"\r", "\x1b[B", "\r", "\x1b", "\x1b[B\x1b[B", "\r", "\x1b[A", "\r", "\r", "\x1b[B", "\r"},
         0,
         "58211\r\n"},
        {"no card ends the questions", nullptr, {"\x1b[B", "\r"}, 0, "02514\r\n"},
        {"starts from the old settings",
         "28774\r\n",
         {"\r", "\r", "\r", "\r", "\r"},
         0,
         "28774\r\n"},
        {"Esc on the first page leaves", "28774\r\n", {"\x1b"}, 1, "28774\r\n"},
        {"Esc leaves nothing behind", nullptr, {"\r", "\x1b", "\x1b"}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "ruckon.cfg");
        if (c.old_settings) dir.write("ruckon.cfg", c.old_settings);
        const std::unique_ptr<PtyRun> terminal =
            dir.start_on_terminal({"./setup"}, {{"TERM", "xterm"}});
        PtyRun& pty = *terminal;
        ASSERT_TRUE(pty.wait_for_raw_mode(true)) << c.name;
        ASSERT_TRUE(pty.wait_for_output("Esc goes back")) << c.name;
        // Apart, so that an Esc and the next key never arrive in one read.
        for (const std::string& key : c.keys) {
            pty.send(key);
            pty.still_running_after(0.05);
        }
        EXPECT_EQ(pty.wait_exit(5), c.exit_code) << c.name;
        EXPECT_FALSE(pty.raw_mode()) << c.name;
        EXPECT_EQ(dir.read("ruckon.cfg"), c.written) << c.name;
    }
}

}  // namespace
