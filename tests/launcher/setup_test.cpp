// SETUP: the settings given as five characters or chosen in the terminal, written so that run
// reads them, and the combinations it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

namespace {

using launcher_test::GameDir;
using launcher_test::lines_of;
using launcher_test::PtyRun;

// What a terminal shows of `output`, screen by screen (a new one at each clear and each return
// to the top left) and line by line, without the control sequences; a line as wide as the
// columns it reaches.
std::vector<std::vector<std::string>> screens_of(const std::string& output)
{
    // There is always at least one screen with at least one line, here and after each split, so
    // back().back() is valid on every turn.
    std::vector<std::vector<std::string>> screens(1, std::vector<std::string>(1));
    // Kept apart from the line's length, because a carriage return moves back to the start without
    // shortening the line.
    std::size_t column = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        // Fetched anew for each byte, since adding a line or a screen may move the strings.
        std::string& line = screens.back().back();
        if (c == 0x1b && i + 1 < output.size() && output[i + 1] == '[') {
            // A control sequence runs up to its first byte from 0x40 to 0x7e, so \x1b[1;37m is
            // skipped through the m and takes no column.
            std::size_t end = i + 2;
            while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
            const std::string sequence = output.substr(i, end - i + 1);
            // A clear is often followed by a return to the top left. The clear has already opened
            // an empty screen, so the return must not open a second one.
            const bool blank = screens.back().size() == 1 && line.empty();
            if ((sequence == "\x1b[2J" || sequence == "\x1b[H") && !blank) {
                screens.emplace_back(1);
                column = 0;
            }
            i = end;
        } else if (c == 0x1b) {
            ++i;  // a two-byte sequence such as the keypad mode
        } else if (c == '\n') {
            screens.back().emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (c >= 0x20 && (c & 0xC0) != 0x80) {
            // One column per character, however many bytes it takes in UTF-8.
            if (column == line.size()) line += ' ';
            // The line grows only when the column is at its end, so in xy\rz the z overprints the
            // x and the width stays 2. Lines hold blanks instead of the text, as only their widths
            // are compared.
            ++column;
        }
    }
    // Empty lines at the bottom do not count as rows, so a newline after the last text does not
    // make a screen too high. A screen without text ends up with no lines at all.
    for (auto& screen : screens)
        while (!screen.empty() && screen.back().empty()) screen.pop_back();
    return screens;
}

// Every screen fits a terminal of 80 columns and 24 rows.
void expect_fits_80_by_24(const std::string& output, const std::string& name)
{
    for (const auto& screen : screens_of(output)) {
        EXPECT_LE(screen.size(), 24u) << name;
        for (std::size_t row = 0; row < screen.size(); ++row)
            EXPECT_LE(screen[row].size(), 80u) << name << ", row " << row + 1;
    }
}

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
        // Drops the title bar, the mouse line and the blank line after each. Shorter output, such
        // as the three lines that end in "Run SETUP first!", is returned whole and so shows up in
        // the failed comparison.
        if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
        return lines;
    }

    // Ignores case, because run also accepts RUCKON.CFG: a second file under another spelling
    // would make this 2.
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
    // Read under the old name in capitals, so SETUP has to replace that file and not add one in
    // small letters.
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
    // Ignoring XFSZ, which lasts across exec, makes a write over the limit fail with an error
    // instead of killing SETUP. The output goes through cat because the limit applies to files and
    // not to pipes, and the code is echoed inside the braces because the pipeline itself would
    // return the code of cat.
    const launcher_test::Outcome o = dir.run(
        {"/bin/sh", "-c",
         "{ (trap '' XFSZ; ulimit -f 0; exec ./setup 52513); echo \"exit $?\"; } 2>&1 | cat"});
    EXPECT_EQ(lines_of(o.out),
              (std::vector<std::string>{
                  "setup: cannot write ruckon.cfg (write fault: the disk may be full)", "exit 3"}));
    EXPECT_EQ(dir.read("RUCKON.CFG"), "05251\r\n");
    // Counts the names that begin with .rk97-, so a file left over from the failed write is
    // noticed.
    int temporary = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        temporary += entry.path().filename().string().rfind(".rk97-", 0) == 0;
    EXPECT_EQ(temporary, 0);
}

TEST_F(Setup, NoCardIsTheNoSoundPathOfRun)
{
    // With card 0 the other four need not name real choices, but they must still be digits: 0abcd
    // is refused in the next test.
    EXPECT_EQ(dir.run({"./setup", "00000"}).code, 0);
    EXPECT_EQ(report_of_run(), std::vector<std::string>{"SoundCard:       None"});
}

TEST_F(Setup, RefusesWhatRunWouldNotRecognise)
{
    struct Case {
        const char* item;
        const char* says;
    };
    // The first five items each spoil one place of the valid 52513, from card to rate, so each
    // message can be tied to its place. The next two are one character too short and one too long.
    const Case cases[] = {
        {"32513", "not a sound card"},    {"53513", "not a base I/O port"},
        {"52313", "not an IRQ line"},     {"52523", "not a DMA channel"},
        {"52515", "not a sampling rate"}, {"5251", "five characters"},
        {"525134", "five characters"},    {"0abcd", "digit"},
    };
    for (const Case& c : cases) {
        const launcher_test::Outcome o = dir.run({"./setup", c.item});
        // SETUP's exit codes differ by cause: 2 for a parameter it cannot use, 3 for a failed
        // write and 1 for leaving with Esc.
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
        // Each string is sent in one piece: \r is Enter, \x1b alone is Esc, and \x1b[A and \x1b[B
        // are Up and Down.
        std::vector<std::string> keys;
        int exit_code;
        // Empty when no settings file may exist afterwards.
        std::optional<std::string> written;
    };
    // Enter alone takes 52514. In the second case the port is moved once and taken, reopened with
    // Esc and moved twice more, which gives 8; Up turns the IRQ from 5 to 2, and Down turns the
    // rate from 4 round to 1, so 58211 is written. Choosing no card changes only the first
    // character, to 02514.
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
        // The cases share one folder, and settings saved by the last case would become the
        // starting choices of this one.
        std::filesystem::remove(dir.path() / "ruckon.cfg");
        if (c.old_settings) dir.write("ruckon.cfg", c.old_settings);
        const std::unique_ptr<PtyRun> terminal =
            dir.start_on_terminal({"./setup"}, {{"TERM", "xterm"}});
        PtyRun& pty = *terminal;
        // Keys sent before raw mode would go through the terminal's line editing, which by default
        // turns Enter's \r into a newline.
        ASSERT_TRUE(pty.wait_for_raw_mode(true)) << c.name;
        ASSERT_TRUE(pty.wait_for_output("Enter takes the choice")) << c.name;
        // Apart, so that an Esc and the next key never arrive in one read.
        for (const std::string& key : c.keys) {
            pty.send(key);
            // Used only for its pause; the result is ignored, since SETUP may rightly have ended
            // after the last key.
            pty.still_running_after(0.05);
        }
        EXPECT_EQ(pty.wait_exit(5), c.exit_code) << c.name;
        // The terminal must be back in its normal mode however SETUP ended, after Esc as well as
        // after saving.
        EXPECT_FALSE(pty.raw_mode()) << c.name;
        EXPECT_EQ(dir.read("ruckon.cfg"), c.written) << c.name;
    }
}

TEST(ScreenModel, CountsColumnsNotBytesAndSplitsAtClears)
{
    // The colour sequence adds nothing to the 3 columns of abc, and the five bytes of the next
    // line are two characters, so 2 columns. The clear and the return after it open one screen,
    // where xy\rz is 2 wide. The last return opens a third screen, which has only newlines and so
    // no rows.
    const auto screens =
        screens_of("a\x1b[1;37mbc\r\n\xc3\x84\xe2\x94\x80\n\x1b[2J\x1b[Hxy\rz\n\n\x1b[H\n\n\n");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0], (std::vector<std::string>{"   ", "  "}));
    EXPECT_EQ(screens[1], (std::vector<std::string>{"  "}));
    EXPECT_EQ(screens[2], (std::vector<std::string>{}));
}

// Every page of SETUP, its messages and its help, and the launcher after it, within 80x24.
TEST_F(Setup, EveryScreenFitsEightyColumnsAndTwentyFourRows)
{
    struct Case {
        const char* name;
        const char* old_settings;
        std::vector<std::string> keys;
    };
    // In the first case Down and then Up bring the card back to where it was, so that the pages
    // after it are still asked; the Esc later reopens a page already answered.
    const Case cases[] = {
        {"every page, a choice moved on each, one taken back",
         nullptr,
         {"\x1b[B", "\x1b[A", "\r", "\x1b[B", "\r", "\x1b[B", "\r", "\x1b[B", "\x1b[B", "\x1b[B",
          "\x1b[B", "\x1b[B", "\r", "\x1b", "\r", "\x1b[B", "\r"}},
        {"no card, the others not used", "02514\r\n", {"\x1b[B", "\x1b[A", "\r"}},
        {"left from the first page", nullptr, {"\x1b"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "ruckon.cfg");
        if (c.old_settings) dir.write("ruckon.cfg", c.old_settings);
        const std::unique_ptr<PtyRun> terminal =
            dir.start_on_terminal({"./setup"}, {{"TERM", "xterm"}});
        PtyRun& pty = *terminal;
        ASSERT_TRUE(pty.wait_for_output("Enter takes the choice")) << c.name;
        for (const std::string& key : c.keys) {
            pty.send(key);
            pty.still_running_after(0.05);
        }
        // The cases end with different codes, since one of them leaves with Esc; here SETUP only
        // has to end.
        EXPECT_GE(pty.wait_exit(5), 0) << c.name;
        expect_fits_80_by_24(pty.output(), c.name);
        // Expects at least one screen per key. If the output were not split at the redraws, the
        // size check above would not be looking at single pages.
        EXPECT_GE(screens_of(pty.output()).size(), c.keys.size()) << c.name;
    }
    const char* refused[] = {"3", "32513", "52515", "0abcd", "12345678901234567890"};
    // Run on a terminal this time: a bad parameter must still end SETUP with 2 and not open the
    // pages.
    for (const char* item : refused) {
        const std::unique_ptr<PtyRun> terminal =
            dir.start_on_terminal({"./setup", item}, {{"TERM", "xterm"}});
        PtyRun& pty = *terminal;
        EXPECT_EQ(pty.wait_exit(5), 2) << item;
        expect_fits_80_by_24(pty.output(), item);
    }
    const std::unique_ptr<PtyRun> help_terminal =
        dir.start_on_terminal({"./setup", "--help"}, {{"TERM", "xterm"}});
    PtyRun& help = *help_terminal;
    EXPECT_EQ(help.wait_exit(5), 0);
    // Makes sure that there is help text to measure, as empty output would pass the size check.
    EXPECT_NE(help.output().find("SoundBlaster 16"), std::string::npos) << help.output();
    expect_fits_80_by_24(help.output(), "--help");
}

// The first `make play`: SETUP, then run on the sound path, or on the no-sound path with its
// wait for Esc after the game, or nothing when SETUP is left.
TEST_F(Setup, FirstPlayRunsSetupThenRunAndLeavingSetupIsNoFailure)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* shows;
        bool run_started;
        bool waits_for_esc;
    };
    const Case cases[] = {
        {"the usual settings", {"\r", "\r", "\r", "\r", "\r"}, "Sampling Rate:", true, false},
        {"no sound card", {"\x1b[B", "\r"}, "SoundCard:       None", true, true},
        {"Esc on the first question", {"\x1b"}, "Nothing saved.", false, false},
        {"Esc back to the first question and off",
         {"\r", "\x1b", "\x1b"},
         "Nothing saved.",
         false,
         false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "ruckon.cfg");
        // The log has to go too, because a call left from the last case would look as if run had
        // been started in this one.
        std::filesystem::remove(dir.path() / "calls.log");
        // SETUP and run follow each other on this one terminal, so its output holds the screens of
        // both.
        const std::unique_ptr<PtyRun> terminal =
            dir.start_on_terminal({"/bin/sh", PLAY_SCRIPT, "."}, {{"TERM", "xterm"}});
        PtyRun& pty = *terminal;
        ASSERT_TRUE(pty.wait_for_output("Enter takes the choice")) << c.name;
        for (const std::string& key : c.keys) {
            pty.send(key);
            pty.still_running_after(0.05);
        }
        if (c.waits_for_esc) {
            EXPECT_TRUE(launcher_test::wait_until(
                [&] { return !dir.calls().empty() && dir.calls().back().front() == "ruckon"; }, 10))
                << c.name;
            EXPECT_TRUE(pty.wait_for_raw_mode(true)) << c.name;
            pty.send("\x1b");
        }
        // Leaving SETUP gives its own exit code 1, but the script must turn that into success.
        EXPECT_EQ(pty.wait_exit(20), 0) << c.name << "\n" << pty.output();
        EXPECT_NE(pty.output().find(c.shows), std::string::npos) << c.name << "\n" << pty.output();
        // The script must not go on to run when nothing was saved, or this message would appear.
        EXPECT_EQ(pty.output().find("Run SETUP first!"), std::string::npos) << c.name;
        EXPECT_EQ(!dir.calls().empty(), c.run_started) << c.name;
        expect_fits_80_by_24(pty.output(), c.name);
    }
}

}  // namespace
