// run's settings from ruckon.cfg on disk: the report lines it prints and the commands (with
// the option strings) it then runs, for each shape of the file; the title bar; the mouse check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "harness.h"
#include "protocol.h"

namespace {

using launcher_test::GameDir;
using launcher_test::lines_of;
using launcher_test::words_of;

const std::string token(protocol::launch_token);

// The commands of the sound path for the given option strings, as run writes them.
std::vector<std::string> sound_path(const std::string& card, const std::string& port,
                                    const std::string& irq, const std::string& dma,
                                    const std::string& rate)
{
    // Each option string brings its own leading blank, so an empty one drops out of the line.
    // Inside the quotes the port follows a further blank: " -p220" gives two blanks there and an
    // empty port leaves one at the end. words_of keeps both, so the test depends on them.
    return {
        "intro.exe " + token,
        "mixstow " + token + port,
        "DMP MUSIC.S3M" + card + port + irq + dma + rate + " -m -x \"-w ruckon " + token + " " +
            port + "\"",
        "mixback " + token + port,
    };
}

const std::vector<std::string> no_sound_path = {"intro.exe " + token, "ruckon " + token};

struct SettingsCase {
    const char* name;
    const char* file;  // nullptr: no ruckon.cfg at all
    // A std::string, since the bytes may include a NUL. The row with one passes its length, 7, and
    // splits the literal after \0 so that the following 13 is not read as part of the octal
    // escape.
    std::string bytes;
    // The lines after the title bar and the blank line below it.
    std::vector<std::string> report;
    // In starting order; empty when run must start nothing.
    std::vector<std::string> commands;
};

// No mouse line comes before this one, because run stops at the missing settings before it checks
// the mouse.
const std::vector<std::string> setup_missing = {"Run SETUP first!"};

// Takes the report by value, so the line about the driver and the blank line after it go into a
// copy.
std::vector<std::string> with_mouse(std::vector<std::string> report)
{
    report.insert(report.begin(), {"Mouse driver installed", ""});
    return report;
}

// The characters stand for card, port, IRQ, DMA and rate by position: 52513 is card 5, port 220h,
// IRQ 5, DMA 1 and 32000 Hz. One that is not recognised loses only its own report line and option,
// so 3873 still gives 280h, IRQ 7 and DMA 3, while card 0 ends the report. An unquoted comma ends
// the item, but in "8,2" it fills the port's place and the 2 becomes the IRQ.
const SettingsCase settings_cases[] = {
    {"AllFive", "ruckon.cfg", "52513\r\n",
     with_mouse({"SoundCard:       SoundBlaster 16", "Base I/O:        220h", "IRQ Line:        5",
                 "DMA Channel:     1", "Sampling Rate:   32000 Hz"}),
     sound_path(" -c5", " -p220", " -i5", " -d1", " -s32")},
    {"NoCardWhateverFollows", "ruckon.cfg", "05251\r\n", with_mouse({"SoundCard:       None"}),
     no_sound_path},
    {"UnrecognisedCard", "ruckon.cfg", "3\r\n", with_mouse({}), sound_path("", "", "", "", "")},
    {"CarriageReturnFirst", "ruckon.cfg", "\r\n52513\r\n", with_mouse({}),
     sound_path("", "", "", "", "")},
    {"CardAndPortOnly", "ruckon.cfg", "12",
     with_mouse({"SoundCard:       SoundBlaster", "Base I/O:        220h"}),
     sound_path(" -c1", " -p220", "", "", "")},
    {"InterruptZeroIsTen", "ruckon.cfg", "52050\r\n",
     with_mouse({"SoundCard:       SoundBlaster 16", "Base I/O:        220h", "IRQ Line:        10",
                 "DMA Channel:     5"}),
     sound_path(" -c5", " -p220", " -i10", " -d5", "")},
    {"LeadingBlankAndComma", "ruckon.cfg", " 5251,4",
     with_mouse({"SoundCard:       SoundBlaster 16", "Base I/O:        220h", "IRQ Line:        5",
                 "DMA Channel:     1"}),
     sound_path(" -c5", " -p220", " -i5", " -d1", "")},
    {"LineFeedAndNulInside", "ruckon.cfg",
     std::string("52\n5\0"
                 "13",
                 7),
     with_mouse({"SoundCard:       SoundBlaster 16", "Base I/O:        220h", "IRQ Line:        5",
                 "DMA Channel:     1", "Sampling Rate:   32000 Hz"}),
     sound_path(" -c5", " -p220", " -i5", " -d1", " -s32")},
    {"QuotedItem", "ruckon.cfg", "\"8,2\"\r\n", with_mouse({"IRQ Line:        2"}),
     sound_path("", "", " -i2", "", "")},
    {"OtherPortsAndRate", "ruckon.cfg", "28774",
     with_mouse({"SoundCard:       SoundBlaster Pro", "Base I/O:        280h", "IRQ Line:        7",
                 "DMA Channel:     7", "Sampling Rate:   44100 Hz"}),
     sound_path(" -c2", " -p280", " -i7", " -d7", " -s44")},
    {"RemainingRows", "ruckon.cfg", "14261\r\n",
     with_mouse({"SoundCard:       SoundBlaster", "Base I/O:        240h", "IRQ Line:        2",
                 "DMA Channel:     6", "Sampling Rate:   16000 Hz"}),
     sound_path(" -c1", " -p240", " -i2", " -d6", " -s16")},
    {"RemainingRowsAgain", "ruckon.cfg", "56702\r\n",
     with_mouse({"SoundCard:       SoundBlaster 16", "Base I/O:        260h", "IRQ Line:        7",
                 "DMA Channel:     0", "Sampling Rate:   22050 Hz"}),
     sound_path(" -c5", " -p260", " -i7", " -d0", " -s22")},
    {"UnrecognisedCardOtherRowsStillCount", "ruckon.cfg", "3873\r\n",
     with_mouse({"Base I/O:        280h", "IRQ Line:        7", "DMA Channel:     3"}),
     sound_path("", " -p280", " -i7", " -d3", "")},
    {"NameInCapitals", "RUCKON.CFG", "0", with_mouse({"SoundCard:       None"}), no_sound_path},
    {"BlanksOnly", "ruckon.cfg", "   ", setup_missing, {}},
    {"Empty", "ruckon.cfg", "", setup_missing, {}},
    {"Missing", nullptr, "", setup_missing, {}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase; without it a failing row is shown as raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Settings : public testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, ReportAndCommands)
{
    const SettingsCase& c = GetParam();
    GameDir dir;
    dir.stand_ins();
    if (c.file) dir.write(c.file, c.bytes);
    dir.link("run", RUN_PROGRAM);
    const launcher_test::Outcome o = dir.run({"./run"});
    EXPECT_EQ(o.code, 0) << o.err;

    std::vector<std::string> lines = lines_of(o.out);
    // Must be an ASSERT: the index and the erase below need two lines to be there.
    ASSERT_GE(lines.size(), 2u) << o.out;
    EXPECT_EQ(lines[1], "");
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, c.report);

    std::vector<std::vector<std::string>> expected;
    for (const std::string& command : c.commands) expected.push_back(words_of(command));
    // Comparing whole lists checks the order and the number of the calls as well as their words.
    EXPECT_EQ(dir.calls(), expected);
}

// The row names become parts of test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, Settings, testing::ValuesIn(settings_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// Not a file: a folder, or a FIFO that nobody writes (which must not hold run up).
TEST(Settings, FolderOrFifoInPlaceOfTheFileIsSetupMissing)
{
    // Opening a FIFO for reading normally blocks until a writer comes, so run has to find out what
    // the name is before it waits on it.
    for (const bool fifo : {false, true}) {
        GameDir dir;
        dir.stand_ins();
        const std::string cfg = (dir.path() / "ruckon.cfg").string();
        if (fifo)
            ASSERT_EQ(mkfifo(cfg.c_str(), 0644), 0);
        else
            std::filesystem::create_directory(cfg);
        dir.link("run", RUN_PROGRAM);
        const launcher_test::Outcome o = dir.run({"./run"});
        EXPECT_EQ(lines_of(o.out).back(), "Run SETUP first!") << (fifo ? "FIFO" : "folder");
        EXPECT_TRUE(dir.calls().empty());
    }
}

TEST(TitleBar, EightyColumnsWithTitleAndNotice)
{
    GameDir dir;
    dir.link("run", RUN_PROGRAM);
    const std::string bar = lines_of(dir.run({"./run"}).out).at(0);
    // The pieces below add up to this width: 19 for the title, 27 blanks, 33 for the notice and
    // one last blank. Indices count from 0, columns in the messages from 1, so bar[46] is column
    // 47.
    ASSERT_EQ(bar.size(), 80u);
    EXPECT_EQ(bar.substr(0, 19), " Ruckon '97 Startup");
    EXPECT_EQ(bar.substr(19, 27), std::string(27, ' '));
    const std::string notice = bar.substr(46, 33);
    EXPECT_NE(notice.find("1997"), std::string::npos) << "columns 47 to 79: " << notice;
    EXPECT_NE(notice.find("The Ruckon '97 Team"), std::string::npos)
        << "columns 47 to 79: " << notice;
    EXPECT_NE(bar[46], ' ') << "the notice fills columns 47 to 79";
    EXPECT_NE(bar[78], ' ');
    EXPECT_EQ(bar[79], ' ');
}

// The settings are read before the mouse is checked: without them the mouse does not matter.
TEST(MouseCheck, NoDriverEndsRunAfterTheSettingsAreRead)
{
    struct Case {
        const char* bytes;
        std::vector<std::string> tail;
    };
    // Both cases run without a driver; only the file differs, so the message shows which check
    // came first.
    const Case cases[] = {
        {"52513\r\n", {"No mouse driver installed!"}},
        {nullptr, {"Run SETUP first!"}},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.stand_ins();
        if (c.bytes) dir.write("ruckon.cfg", c.bytes);
        dir.link("run", RUN_PROGRAM);
        const launcher_test::Outcome o = dir.run({"./run"}, {{"RUCKON_MOUSE", "none"}});
        EXPECT_EQ(o.code, 0);
        std::vector<std::string> lines = lines_of(o.out);
        lines.erase(lines.begin(), lines.begin() + 2);
        EXPECT_EQ(lines, c.tail);
        EXPECT_TRUE(dir.calls().empty()) << "nothing is started";
    }
}

// The window host finds no display to have a mouse on; it says nothing else, since it never
// starts video.
TEST(MouseCheck, WithoutADisplayTheWindowHostHasNoDriverAndSaysNothingMore)
{
    GameDir dir;
    dir.stand_ins();
    dir.write("ruckon.cfg", "52513\r\n");
    dir.link("run", RUN_PROGRAM);
    const launcher_test::Outcome o = dir.run(
        {"./run"},
        {{"RUCKON_HOST", ""}, {"XDG_RUNTIME_DIR", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(o.code, 0);
    std::vector<std::string> lines = lines_of(o.out);
    ASSERT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);
    // The settings in the file are valid, yet no report line is printed: the mouse check comes
    // between reading and reporting.
    EXPECT_EQ(lines, std::vector<std::string>{"No mouse driver installed!"});
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(dir.calls().empty()) << "nothing is started";
}

}  // namespace
