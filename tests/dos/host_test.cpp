// Whole programs on the headless host: the loaders' stops, the heap, the script and its
// errors, pictures, determinism, the time limit, the absent mouse, the runtime folder, and
// the intro.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/dac.h"
#include "host/mixer.h"
#include "input_script.h"
#include "support.h"

namespace {

using testing_support::read_file;
using testing_support::read_png;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

std::string probe()
{
    return testing_support::test_bin_dir() + "/kit_probe";
}

std::string intro()
{
    return testing_support::game_dir() + "/intro.exe";
}

RunResult run_probe(const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}, const std::string& cwd = ".")
{
    std::vector<std::string> argv{probe()};
    argv.insert(argv.end(), args.begin(), args.end());
    // emplace adds the headless host only when the caller's map has no RUCKON_HOST, so a test can
    // still choose another.
    env.emplace("RUCKON_HOST", "headless");
    return run_program(argv, env, cwd);
}

std::uint32_t pixel(const std::string& png, int x, int y)
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(read_png(png, w, h, pixels)) << png;
    // The index below needs this check: (319, 199) is element 63999, the last of a 320x200
    // picture.
    if (w != 320 || h != 200) return 0;
    return pixels[y * 320 + x] & 0xFFFFFF;
}

// The fresh folder is the current one, so the file is surely missing. The name is given in lower
// case and reported in upper case, and the stop counts as a normal end with code 0.
TEST(HostProgramTest, AMissingPictureOrPaletteEndsOnTheTextScreen)
{
    TempDir dir;
    for (const char* what : {"picture", "palette"}) {
        const RunResult r = run_probe({what, "hall.qbm"}, {}, dir.path());
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "HALL.QBM not found\n") << what;
    }
}

// The two runs differ only in the request: 2000 against a limit of 1000 fails, while a request
// equal to the limit still fits.
TEST(HostProgramTest, HeapExhaustionIsRuntimeError203)
{
    const RunResult small = run_probe({"heap", "2000"}, {{"RUCKON_HEAP", "1000"}});
    EXPECT_EQ(small.code, 203);
    EXPECT_EQ(small.out, "Runtime error 203\n");
    const RunResult fits = run_probe({"heap", "1000"}, {{"RUCKON_HEAP", "1000"}});
    EXPECT_EQ(fits.code, 0);
    EXPECT_EQ(fits.out, "got it\n");
}

TEST(HostProgramTest, AMalformedScriptEndsTheProgramBeforeAnythingElse)
{
    struct Case {
        std::string script;
        int line;
        std::string says;
    };
    const Case cases[] = {
        {"# fine\n\n100 key 28 down\nabc key 28 down\n", 4, "bad time"},
        {"100 jump\n", 1, "unknown event 'jump'"},
        {"100 key 300 down\n", 1, "bad key code"},
        {"100 key 28 sideways\n", 1, "down or up"},
        {"100 mouse 5\n", 1, "mouse takes X and Y"},
        {"100 button middle down\n", 1, "left or right"},
        {"100 shot ../escape\n", 1, "plain file name"},
        {"100 close now\n", 1, "close takes nothing"},
        {"100\n", 1, "expected a time and an event"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        write_file(dir / "s.txt", c.script);
        // This probe command prints "got it" when it runs, so empty output shows that the script
        // was checked before the program's own work.
        const RunResult r = run_probe({"heap", "1"}, {{"RUCKON_SCRIPT", dir / "s.txt"}});
        EXPECT_NE(r.code, 0) << c.script;
        EXPECT_EQ(r.out, "") << "nothing else is done";
        EXPECT_NE(r.err.find(dir / "s.txt:" + std::to_string(c.line) + ":"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // One line break means one message: reading stops at the first bad line and adds no usage
        // text.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A # starts a note only after white space, a space or a tab, and the blanks before it are dropped
// too, while the space inside "Hello Åsa" stays. The prefixed line counts because the script is
// parsed for the program it names.
TEST(ScriptTest, ANoteAfterAnEventIsNotPartOfIt)
{
    const std::string text =
        "100 key 28 down          # the port shows it\n"
        "200 type Hello \xc3\x85sa       # typed\n"
        "300 mouse 320 100\t# driver units\n"
        "500 shot menu            # a picture\n"
        "ruckon: 600 key 1 down   # for ruckon only\n"
        "700 type a#b\n";
    const host::ScriptResult r = host::parse_script(text, "s.txt", "ruckon");
    ASSERT_EQ(r.error, "");
    // A fatal check, as the lines below index all six events and would read past the end of a
    // shorter list.
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.events[0].code, 28);
    EXPECT_TRUE(r.events[0].down);
    EXPECT_EQ(r.events[1].text, "Hello \xc3\x85sa");
    EXPECT_EQ(r.events[2].y, 100);
    EXPECT_EQ(r.events[3].text, "menu");
    EXPECT_EQ(r.events[4].code, 1);
    EXPECT_EQ(r.events[5].text, "a#b") << "a # inside a word is typed";
}

TEST(HostProgramTest, AShotIntoAFolderThatCannotBeWrittenIsRefused)
{
    TempDir dir;
    write_file(dir / "s.txt", "# pictures\n500 shot a\n");
    const RunResult r = run_probe(
        {"heap", "1"}, {{"RUCKON_SCRIPT", dir / "s.txt"}, {"RUCKON_SHOTS", dir / "missing"}});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(dir / "s.txt:2:"), std::string::npos) << r.err;
}

TEST(HostProgramTest, ShotsShowThePictureThroughTheDacWithThePointer)
{
    TempDir dir;
    // The pointer's X is in driver units, two to a pixel, and its Y is in pixels here, so 20 30
    // puts the arrow at (10, 30). Shots one and two are due at the same moment, one for any
    // program and one for the probe by name, so their files must be equal.
    write_file(dir / "s.txt",
               "200 mouse 20 30\n300 shot one\nprobe: 300 shot two\nnobody: 300 shot three\n");
    const std::map<std::string, std::string> env{{"RUCKON_SCRIPT", dir / "s.txt"},
                                                 {"RUCKON_SHOTS", dir.path()}};
    const RunResult first = run_probe({"pattern", "40"}, env);
    ASSERT_EQ(first.code, 0) << first.err;
    // Kept in memory because the second run writes its picture over the same file, and the two are
    // compared at the end.
    const std::string one = read_file(dir / "one.png");
    EXPECT_EQ(one, read_file(dir / "two.png"));
    EXPECT_FALSE(testing_support::exists(dir / "three.png")) << "a line for another program";
    // Colour bar 10 (entry 26, a grey), the frame in white, the arrow at (10, 30).
    EXPECT_EQ(pixel(dir / "one.png", 0, 100), 0xFFFFFFu);
    EXPECT_EQ(pixel(dir / "one.png", 10, 30), 0x000000u) << "the arrow's outline";
    EXPECT_EQ(pixel(dir / "one.png", 11, 33), 0xFFFFFFu) << "the arrow's body";
    // The DAC holds 6-bit levels: this grey is 36 of 63, which widens to 146, or 0x92, in each
    // component.
    EXPECT_EQ(pixel(dir / "one.png", 200, 100), 0x929292u) << "grey 10 of the default palette";
    // The same script gives the same run, byte for byte.
    const RunResult second = run_probe({"pattern", "40"}, env);
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(read_file(dir / "one.png"), one);
}

TEST(HostProgramTest, AFadeIsSeenStepByStep)
{
    TempDir dir;
    // The steps are 10 ms apart and each shot falls in the middle of one: 5 in the first, 95 in
    // the tenth and 625 in the sixty-third.
    write_file(dir / "s.txt", "5 shot after1\n95 shot after10\n625 shot after63\n");
    const RunResult r =
        run_probe({"fade"}, {{"RUCKON_SCRIPT", dir / "s.txt"}, {"RUCKON_SHOTS", dir.path()}});
    ASSERT_EQ(r.code, 0) << r.err;
    // Takes 6-bit levels and widens them with the host's own conversion, so the expectations below
    // can be written as DAC levels.
    auto rgb = [](int r6, int g6, int b6) {
        return std::uint32_t(host::dac_to_8bit(std::uint8_t(r6))) << 16 |
               std::uint32_t(host::dac_to_8bit(std::uint8_t(g6))) << 8 |
               host::dac_to_8bit(std::uint8_t(b6));
    };
    // Each step takes one from every component and stops at 0. From (63, 10, 0) the first step
    // gives (62, 9, 0), the tenth (53, 0, 0) with green just used up, and the sixty-third black.
    EXPECT_EQ(pixel(dir / "after1.png", 50, 50), rgb(62, 9, 0));
    EXPECT_EQ(pixel(dir / "after10.png", 50, 50), rgb(53, 0, 0));
    EXPECT_EQ(pixel(dir / "after63.png", 50, 50), rgb(0, 0, 0));
}

TEST(HostProgramTest, APicturesPaletteLeavesTheFadesCopyBehind)
{
    TempDir dir;
    // The file starts with 256 palette entries of three bytes, so entry 1 begins at offset 3 and
    // its blue is at 5. The 64 000 pixels after them are all colour 1, so any point of the screen
    // shows that entry.
    std::string picture(768, '\0');
    picture[3 + 2] = 40;  // entry 1 is (0, 0, 40) in the file
    picture += std::string(64000, '\1');
    write_file(dir / "pic.qbm", picture);
    write_file(dir / "s.txt", "5 shot step1\n");
    const RunResult r = run_probe({"fade-picture", dir / "pic.qbm"},
                                  {{"RUCKON_SCRIPT", dir / "s.txt"}, {"RUCKON_SHOTS", dir.path()}});
    ASSERT_EQ(r.code, 0) << r.err;
    // There is no blue term because blue must be 0. A fade that started from the picture's own
    // palette would show 39 there and no red or green.
    const std::uint32_t expected =
        std::uint32_t(host::dac_to_8bit(62)) << 16 | std::uint32_t(host::dac_to_8bit(9)) << 8;
    EXPECT_EQ(pixel(dir / "step1.png", 50, 50), expected)
        << "one step down from (63, 10, 0), not from the file's colour";
}

TEST(HostProgramTest, ScriptedKeysReachThePortAndTheQueue)
{
    TempDir dir;
    write_file(dir / "s.txt", "20 key 25 down\n40 key 25 up\n60 key 0x48 down\n80 type Ö\n");
    const RunResult r = run_probe({"keys", "7"}, {{"RUCKON_SCRIPT", dir / "s.txt"}});
    // An event shows in the first frame at or after its time: the press at 20 ms in frame 2 (28.6
    // ms), the release at 40 ms in frame 3 (42.9 ms). The port keeps its last code, and a release
    // is the key code plus 128, so 25 becomes 153. The 153 in the last column is another thing: Ö
    // in code page 437. Typing it leaves the port at 72.
    ASSERT_EQ(r.code, 0) << r.err;
    // frame: port, character read (frames are 14.3 ms apart)
    EXPECT_EQ(r.out, "0 0 0\n1 0 0\n2 25 112\n3 153 0\n4 153 0\n5 72 0\n6 72 153\n");
}

TEST(HostProgramTest, TheVirtualTimeLimitEndsARunThatWouldHang)
{
    // One loop waits for the retrace and the other only polls. Virtual time has to advance in
    // both, or the limit would never be reached in one of them.
    for (const char* loop : {"retrace-forever", "poll-forever"}) {
        const RunResult r = run_probe({loop}, {{"RUCKON_TIMEOUT", "2"}});
        EXPECT_EQ(r.code, 124) << loop;
        EXPECT_NE(r.err.find("2 s"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("RUCKON_TIMEOUT"), std::string::npos) << r.err;
    }
}

TEST(HostProgramTest, TheMouseCanBeAbsentAndTheClockSet)
{
    EXPECT_EQ(run_probe({"mouse"}).out, "mouse\n");
    EXPECT_EQ(run_probe({"mouse"}, {{"RUCKON_MOUSE", "none"}}).out, "no mouse\n");
    // The clock is printed in seconds since midnight: unless set it starts at noon, 12 * 3600 =
    // 43200, and 23:59:59 is 86399.
    EXPECT_EQ(run_probe({"clock"}).out, "43200.000\n");
    EXPECT_EQ(run_probe({"clock"}, {{"RUCKON_CLOCK", "23:59:59"}}).out, "86399.000\n");
    const RunResult bad = run_probe({"clock"}, {{"RUCKON_CLOCK", "25:00:00"}});
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find("HH:MM:SS"), std::string::npos);
}

TEST(HostProgramTest, TheTextScreenIsLeftAsPlainLines)
{
    const RunResult r = run_probe({"text"});
    EXPECT_EQ(r.code, 0);
    // Blank rows above the text are kept and those below it are dropped, wherever the cursor
    // stands: the terminal test further down runs the same command and finds it at row 21.
    EXPECT_EQ(r.out, "\n    Closing page\n");
}

TEST(HostProgramTest, TheCardIsSharedBetweenProgramsOfTheUser)
{
    const RunResult r = run_probe({"mixer", "280", "77"});
    EXPECT_EQ(r.out, "77\n");
    // The probe has already ended here, so the value must outlive the process that wrote it and be
    // readable from this one.
    EXPECT_EQ(host::mixer_registers(0x280)[4], 77) << "another program sees the register";
}

TEST(HostProgramTest, ARuntimeFolderOthersCouldChangeIsNotUsed)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "ruckon").c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, often to 0755, which others could not write to. chmod sets
    // the full 0777 that this test depends on.
    chmod((dir / "ruckon").c_str(), 0777);
    const RunResult r = run_probe({"mixer", "220", "10"}, {{"XDG_RUNTIME_DIR", dir.path()}});
    EXPECT_EQ(r.code, 0);
    // A refused folder does not stop the program: it runs on with no card, reads 255 in place of
    // the 10 it wrote, warns in one line and creates no register file.
    EXPECT_EQ(r.out, "255\n") << "no card: the data port floats";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("without a sound card"), std::string::npos) << r.err;
    EXPECT_FALSE(testing_support::exists(dir / "ruckon/mixer-220"));
}

TEST(IntroTest, RefusesWithoutTheTokenAndIsSkippedByAKeyOrTheButton)
{
    // The token is compared with case, so "rk97" is refused, with a hint on the screen and exit
    // code 0.
    const RunResult refused = run_program({intro(), "rk97"}, {{"RUCKON_HOST", "headless"}});
    EXPECT_EQ(refused.code, 0);
    EXPECT_EQ(refused.out, "Type RUN to start!\n");
    // Left alone it ends by itself after about four seconds.
    EXPECT_EQ(
        run_program({intro(), "Rk97"}, {{"RUCKON_HOST", "headless"}, {"RUCKON_TIMEOUT", "5"}}).code,
        0);
    EXPECT_EQ(
        run_program({intro(), "Rk97"}, {{"RUCKON_HOST", "headless"}, {"RUCKON_TIMEOUT", "3"}}).code,
        124);
    TempDir dir;
    // Either event comes at 900 ms under a limit of 2 s. As the intro left alone lasts more than 3
    // s, code 0 can only mean that the skip worked.
    for (const char* skip : {"900 key 57 down\n", "900 button left down\n"}) {
        write_file(dir / "s.txt", skip);
        const RunResult r = run_program({intro(), "Rk97"}, {{"RUCKON_HOST", "headless"},
                                                            {"RUCKON_TIMEOUT", "2"},
                                                            {"RUCKON_SCRIPT", dir / "s.txt"}});
        EXPECT_EQ(r.code, 0) << skip << r.err;
    }
}

}  // namespace

namespace {

TEST(TerminalTest, TheTextScreenIsDrawnInColourWithTheCursorLeftAtItsPlace)
{
    const std::string probe_path = testing_support::test_bin_dir() + "/kit_probe";
    const RunResult truecolor = testing_support::run_in_pty(
        {probe_path, "text"}, {{"RUCKON_HOST", "headless"}, {"COLORTERM", "truecolor"}});
    EXPECT_EQ(truecolor.code, 0);
    EXPECT_NE(truecolor.out.find("\x1b[2J"), std::string::npos)
        << "entering mode 3 clears the terminal";
    EXPECT_NE(truecolor.out.find("\x1b[38;2;85;255;85;48;2;0;0;0mClosing page"), std::string::npos)
        << "bright green through the text palette";
    // The last move to this place is taken and everything after it compared, so the colour reset
    // and the shown cursor must be the very last output.
    const std::size_t cursor = truecolor.out.rfind("\x1b[21;1H");
    ASSERT_NE(cursor, std::string::npos);
    EXPECT_EQ(truecolor.out.substr(cursor), "\x1b[21;1H\x1b[0m\x1b[?25h")
        << "cursor at row 21, terminal restored";
    // With COLORTERM empty the same text must use the 16-colour codes, 92 for the bright green and
    // 40 for the black behind it, and no 24-bit sequence may appear anywhere.
    const RunResult plain = testing_support::run_in_pty(
        {probe_path, "text"}, {{"RUCKON_HOST", "headless"}, {"COLORTERM", ""}});
    EXPECT_NE(plain.out.find("\x1b[0;92;40mClosing page"), std::string::npos)
        << "ANSI bright green";
    EXPECT_EQ(plain.out.find("38;2;"), std::string::npos);
}

}  // namespace
