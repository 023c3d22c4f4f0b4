// The front end's screens and the game program driven headless by scripts, as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "game_folder.h"
#include "readers.h"
#include "scancodes.h"
#include "support.h"

using fronttest::Outcome;
using fronttest::Script;
using fronttest::TempDir;

namespace {

using scancode::backspace, scancode::down, scancode::enter, scancode::esc, scancode::space,
    scancode::up;
// Long enough for a screen to fade out and the next to fade in.
constexpr int screen_change_ms = 700;

// An unused place in the table has a name of eight blanks, while a name that was entered is padded
// to nine. An entry confirmed with no letters therefore still differs from this one.
const std::string blank_entry = "        \r\n0000000\r\n";

// A game folder with the fixture pictures, and a private runtime folder for the mixer.
class ProgramTest : public testing::Test {
protected:
    // The pictures have to be there before a program starts, because a missing one ends it with a
    // message as soon as it is loaded.
    ProgramTest() { fronttest::write_fixture_pictures(game.path()); }

    // The first word of args picks the screen: "menu" is followed by the number of calls and bas,
    // "hall" by the two players' scores with -1 for a player who has none, and "creds" stands
    // alone.
    Outcome probe(const std::vector<std::string>& args, const Script& script,
                  const std::map<std::string, std::string>& env = {})
    {
        return fronttest::run_program(FRONT_PROBE, args, game.path(), script.text(), runtime.path(),
                                      env);
    }

    // The first word of args has to be "Rk97" or the game stops at once. RUCKON_PROBE_RESULTS in
    // env supplies the match results, separated by semicolons, as the two scores and a flag for
    // Esc in play.
    Outcome ruckon(const std::vector<std::string>& args, const Script& script,
                   const std::map<std::string, std::string>& env = {})
    {
        return fronttest::run_program(RUCKON_PROBE, args, game.path(), script.text(),
                                      runtime.path(), env);
    }

    std::string hiscores() const { return fronttest::read_file(game.file("hiscores.dat")); }
    // Tells a table that was not written from one that was, which matters where a screen must
    // leave no file behind.
    bool has_hiscores() const { return fronttest::exists(game.file("hiscores.dat")); }

    // Register 04h of the card at `port`, or -1 when no program has used that card.
    int voice_volume(const std::string& port) const
    {
        const std::string regs = fronttest::read_file(runtime.file("ruckon/mixer-" + port));
        return regs.size() > 4 ? static_cast<unsigned char>(regs[4]) : -1;
    }

    // The game folder lasts for the whole test, so a score file written by one run is still there
    // for the next; loops that need an empty table remove it themselves.
    TempDir game;
    TempDir runtime;
};

// The caller pads the name to nine characters and the score to seven digits, which makes a record
// of 20 bytes with its two line ends.
std::string entry(const std::string& name, const std::string& score)
{
    return name + "\r\n" + score + "\r\n";
}

// The pointer's driver row over the middle of menu line k.
int line_y(int k)
{
    return 4 + 20 * (k - 1) + 6;
}

// The script starts on a screen that has faded in.
Script ready()
{
    // Without the wait the first key could fall into the fade-in, where the table and the credits
    // page throw keys away.
    Script s;
    s.wait(screen_change_ms);
    return s;
}

}  // namespace

TEST_F(ProgramTest, CommandLineProtocol)
{
    struct Case {
        std::vector<std::string> args;
        bool runs;
        std::string port;  // the card whose volume is faded out at exit, or empty
    };
    // The first word must match "Rk97" in case and length. The port is read from the third
    // character on and three digits long, so "xx260" and "-p2800" name 260 and 280 while "220" is
    // too short. 230 is no port the game takes, and the game then runs without a card.
    const Case cases[] = {
        {{}, false, ""},
        {{"rk97"}, false, ""},
        {{"RK97", "-p220"}, false, ""},
        {{"Rk97x"}, false, ""},
        {{"Rk97"}, true, ""},
        {{"Rk97", "-p240"}, true, "240"},
        {{"Rk97", "xx260"}, true, "260"},
        {{"Rk97", "-p2800"}, true, "280"},
        {{"Rk97", "-p220", "extra"}, true, "220"},
        {{"Rk97", "-p"}, true, ""},
        {{"Rk97", "220"}, true, ""},
        {{"Rk97", "-p230"}, true, ""},
    };
    for (const Case& c : cases) {
        // A mixer file left by the previous case would make its card look used in this one.
        TempDir fresh_runtime;
        const Outcome run = fronttest::run_program(RUCKON_PROBE, c.args, game.path(),
                                                   ready().key(esc).text(), fresh_runtime.path());
        std::string what;
        for (const std::string& a : c.args) what += "'" + a + "' ";
        EXPECT_EQ(run.code, 0) << what << run.err;
        if (!c.runs) {
            // A refused start still exits with 0, so the output is what tells the two apart.
            EXPECT_EQ(run.out, "Type RUN to start!\n") << what;
            continue;
        }
        EXPECT_NE(run.out.find("Press ESC"), std::string::npos) << what;
        for (const char* port : {"220", "240", "260", "280"}) {
            const bool used =
                fronttest::exists(fresh_runtime.file(std::string("ruckon/mixer-") + port));
            // An empty port equals none of the four names, so those cases require that no card was
            // touched.
            EXPECT_EQ(used, c.port == port) << what << "card " << port;
        }
        if (!c.port.empty()) {
            const std::string regs =
                fronttest::read_file(fresh_runtime.file("ruckon/mixer-" + c.port));
            ASSERT_GT(regs.size(), 4u);
            EXPECT_EQ(static_cast<unsigned char>(regs[4]), 0x00)
                << what << "the music was not faded out";
        }
    }
}

TEST_F(ProgramTest, VoiceVolumeWhileTheMenuRuns)
{
    // Each run is cut off by the time limit in the menu, so the register shows what the game
    // set last: full volume at the start, and the music line's switch.
    struct Case {
        const char* what;
        int music_presses;
        int volume;
    };
    const Case cases[] = {{"start", 0, 0xFF}, {"music off", 1, 0x00}, {"music on again", 2, 0xFF}};
    for (const Case& c : cases) {
        TempDir fresh_runtime;
        Script s = ready();
        for (int i = 0; i < 5; ++i) s.key(down);
        for (int i = 0; i < c.music_presses; ++i) s.key(enter);
        const Outcome run =
            fronttest::run_program(RUCKON_PROBE, {"Rk97", "-p220"}, game.path(), s.text(),
                                   fresh_runtime.path(), {{"RUCKON_TIMEOUT", "3"}});
        // 124 is the exit code of a run that the time limit ended. Leaving by Esc would not do
        // here, because the fade at exit takes the register to 0 whatever the menu had set.
        EXPECT_EQ(run.code, 124) << c.what;
        const std::string regs = fronttest::read_file(fresh_runtime.file("ruckon/mixer-220"));
        ASSERT_GT(regs.size(), 4u) << c.what;
        // A plain char may be signed, and 0xFF would then compare as -1, so the byte goes through
        // unsigned char.
        EXPECT_EQ(static_cast<unsigned char>(regs[4]), c.volume) << c.what;
    }
}

TEST_F(ProgramTest, ClosingPage)
{
    const Outcome run = ruckon({"Rk97"}, ready().key(esc));
    ASSERT_EQ(run.code, 0);
    const auto lines = fronttest::lines_of(run.out);
    ASSERT_EQ(lines.size(), 20u) << run.out;
    EXPECT_EQ(lines[0].substr(0, 12), " Ruckon '97 ");
    EXPECT_EQ(lines[0].size(), 79u);
    EXPECT_NE(lines[0].find("1997 The Ruckon '97 Team"), std::string::npos);
    EXPECT_EQ(lines[6], "                                    Credits");
    EXPECT_EQ(lines[14], "                                Special thanx to");
    EXPECT_EQ(lines[19], "                                   Press ESC");
    // The rows count from 0. A centred line has its left margin twice plus its text equal to 80,
    // or 79 when the halves cannot be even: 20 characters start after 30 blanks, 21 after 29.
    for (int row : {8, 9, 10, 11, 16}) {
        const std::string& l = lines[static_cast<std::size_t>(row)];
        const std::size_t lead = l.find_first_not_of(' ');
        ASSERT_NE(lead, std::string::npos) << "row " << row + 1;
        const std::size_t text = l.size() - lead;
        EXPECT_LE(lead * 2 + text, 80u);
        EXPECT_GE(lead * 2 + text, 79u) << "row " << row + 1 << " is not centred";
        EXPECT_NE(l.find("The Ruckon '97 Team"), std::string::npos);
    }
    EXPECT_NE(lines[16].find("DMP"), std::string::npos);
}

// The window's close button, wherever the game is, ends it on the same closing page as the menu's
// exit, at once: the music is not faded.
TEST_F(ProgramTest, ClosingTheWindowEndsOnTheClosingPage)
{
    // The page after a normal Esc is the yardstick: the runs below must print exactly the same
    // text.
    const Outcome quit = ruckon({"Rk97"}, ready().key(esc));
    ASSERT_EQ(quit.code, 0);
    struct Case {
        const char* where;
        Script script;
    };
    Script to_hall = ready();
    for (int i = 0; i < 6; ++i) to_hall.key(down);
    to_hall.key(enter);
    // Copies of to_hall get different waits: 100 ms after Enter the menu is still fading, while
    // screen_change_ms later the table is up.
    const Case cases[] = {
        {"in the menu", ready()},
        {"while the menu fades out", Script(to_hall).wait(100)},
        {"in the hall of fame", Script(to_hall).wait(screen_change_ms)},
    };
    for (const Case& c : cases) {
        TempDir fresh_runtime;
        Script s = c.script;
        s.close().wait(screen_change_ms).key(esc);
        const Outcome run = fronttest::run_program(RUCKON_PROBE, {"Rk97", "-p220"}, game.path(),
                                                   s.text(), fresh_runtime.path());
        EXPECT_EQ(run.code, 0) << c.where << "\n" << run.err;
        EXPECT_EQ(run.out, quit.out) << c.where;
        const std::string regs = fronttest::read_file(fresh_runtime.file("ruckon/mixer-220"));
        ASSERT_GT(regs.size(), 4u) << c.where;
        // A normal exit leaves 0 in this register, so a value still at full volume shows that the
        // fade was skipped.
        EXPECT_EQ(static_cast<unsigned char>(regs[4]), 0xFF) << c.where << ": the music not faded";
    }
}

TEST_F(ProgramTest, ScoresTheMainLoopOffersTheHallOfFame)
{
    struct Case {
        const char* what;
        std::vector<int> mode_keys;  // on line 2, before going back to START
        std::string results;
        std::vector<std::string> names;  // typed in the entries that are offered
        std::string match_line;
        std::string file;  // empty: no file written
    };
    const Case cases[] = {
        {"one player",
         {},
         "500,400,0",
         {"ace"},
         "match cpu=1 tan=2 skillsp=13 ks=6 levtim=30 skill=2",
         entry("ACE      ", "0000500")},
        {"two players",
         {enter},
         "500,400,0",
         {"one", "two"},
         "match cpu=0 tan=2 skillsp=13 ks=6 levtim=30 skill=2",
         entry("ONE      ", "0000500") + entry("TWO      ", "0000400")},
        {"two players, player 2 only",
         {enter},
         "0,400,0",
         {"two"},
         "match cpu=0",
         entry("TWO      ", "0000400")},
        {"demo",
         {enter, enter},
         "500,400,0",
         {},
         "match cpu=2 tan=2 skillsp=12 ks=6 levtim=30 skill=3",
         ""},
        {"Esc in play", {}, "500,400,1", {}, "match cpu=1", ""},
    };
    for (const Case& c : cases) {
        // The cases share one game folder, so the table of the previous case would otherwise take
        // part in the ranking.
        std::remove(game.file("hiscores.dat").c_str());
        Script s = ready();
        if (!c.mode_keys.empty()) {
            s.key(down);
            for (int k : c.mode_keys) s.key(k);
            s.key(up);
        }
        s.key(enter).wait(screen_change_ms);
        // The entries come one after the other, player 1 first, and the wait lets the next field
        // or the finished table appear before more keys are sent.
        for (const std::string& name : c.names) s.type(name).key(enter).wait(screen_change_ms);
        s.key(space).wait(screen_change_ms).key(esc);
        const Outcome run = ruckon({"Rk97"}, s, {{"RUCKON_PROBE_RESULTS", c.results}});
        EXPECT_EQ(run.code, 0) << c.what << run.err;
        // rfind with position 0 tests for a prefix, so a case may give just the start of the match
        // line.
        EXPECT_EQ(run.out.rfind(c.match_line, 0), 0u) << c.what << ": " << run.out.substr(0, 80);
        EXPECT_NE(run.out.find("Press ESC"), std::string::npos) << c.what;
        if (c.file.empty()) {
            EXPECT_FALSE(has_hiscores()) << c.what;
            continue;
        }
        std::string expected = c.file;
        // The file holds ten entries once it is written, so the places after the new names are
        // filled with blank ones.
        for (std::size_t n = c.names.size(); n < 10; ++n) expected += blank_entry;
        EXPECT_EQ(hiscores(), expected) << c.what;
    }
}

TEST_F(ProgramTest, DemoPlaysHardWhileTheMenuKeepsItsSkill)
{
    Script s = ready();
    s.key(down).key(enter).key(enter).key(up).key(enter).wait(screen_change_ms);  // demo
    s.key(space).wait(screen_change_ms);
    s.key(down).key(enter).key(up).key(enter).wait(screen_change_ms);  // one player again
    s.key(space).wait(screen_change_ms).key(esc);
    const Outcome run = ruckon({"Rk97"}, s, {{"RUCKON_PROBE_RESULTS", "0,0,0;0,0,0"}});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto lines = fronttest::lines_of(run.out);
    ASSERT_GE(lines.size(), 2u);
    // The demo raises skill to 3 for its own match. The second line shows 2 again, so the raised
    // value must not find its way back into the menu's option.
    EXPECT_EQ(lines[0], "match cpu=2 tan=2 skillsp=12 ks=6 levtim=30 skill=3");
    EXPECT_EQ(lines[1], "match cpu=1 tan=2 skillsp=13 ks=6 levtim=30 skill=2");
}

TEST_F(ProgramTest, MenuReturnsItsOptions)
{
    struct Case {
        const char* what;
        std::string calls, bas;
        std::vector<std::vector<int>> keys;  // per call
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"first call, START",
         "1",
         "1",
         {{enter}},
         {"plays=1 p1cont=2 cpusk=2 secs=30 quit=0 musicon=1 keseout=6"}},
        {"first call without a card",
         "1",
         "0",
         {{enter}},
         {"plays=1 p1cont=2 cpusk=2 secs=30 quit=0 musicon=1 keseout=6"}},
        {"Esc",
         "1",
         "1",
         {{down, down, esc}},
         {"plays=1 p1cont=2 cpusk=2 secs=30 quit=1 musicon=1 keseout=6"}},
        {"every option changed, then EXIT",
         "1",
         "1",
         {{down, down, enter, down, enter, enter, enter, down, enter, down, enter, enter, enter,
           down, enter, down, down, down, enter}},
         {"plays=1 p1cont=1 cpusk=3 secs=120 quit=1 musicon=0 keseout=9"}},
        {"no card: the music line is skipped both ways",
         "1",
         "0",
         {{down, down, down, down, down, up, enter, esc}},
         {"plays=1 p1cont=2 cpusk=2 secs=60 quit=1 musicon=1 keseout=6"}},
        {"the options survive the next call",
         "2",
         "1",
         {{down, enter, up, enter}, {enter}},
         {"plays=2 p1cont=2 cpusk=2 secs=30 quit=0 musicon=1 keseout=6",
          "plays=2 p1cont=2 cpusk=2 secs=30 quit=0 musicon=1 keseout=6"}},
    };
    for (const Case& c : cases) {
        Script s = ready();
        for (const auto& keys : c.keys) {
            for (int k : keys) s.key(k);
            // Gives one call time to fade out and the next to fade in before its keys arrive.
            s.wait(screen_change_ms);
        }
        const Outcome run = probe({"menu", c.calls, c.bas}, s);
        EXPECT_EQ(run.code, 0) << c.what << run.err;
        EXPECT_EQ(fronttest::lines_of(run.out), c.out) << c.what;
    }
}

TEST_F(ProgramTest, MenuOpensTheHallOfFameAndTheCreditsAndComesBack)
{
    Script s = ready();
    for (int i = 0; i < 6; ++i) s.key(down);
    s.key(enter).wait(screen_change_ms).key(space).wait(screen_change_ms);
    // One down is enough to get from the hall of fame to the credits, and one more to EXIT,
    // because the menu comes back on the line it was left from.
    s.key(down).key(enter).wait(screen_change_ms).click().wait(screen_change_ms);
    s.key(down).key(enter);
    const Outcome run = probe({"menu", "1", "1"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "plays=1 p1cont=2 cpusk=2 secs=30 quit=1 musicon=1 keseout=6\n");
    EXPECT_FALSE(has_hiscores());
}

TEST_F(ProgramTest, NameEntry)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> typing;
        std::string name;
    };
    // The field holds nine letters. The tenth, j, is dropped on arrival, so Backspace removes the
    // i; had j been kept waiting, the i would have survived. Letters are stored as capitals, and a
    // name is padded with blanks to the full nine.
    const Case cases[] = {
        {"first entry", [](Script& s) { s.type("ace"); }, "ACE      "},
        {"nine characters, a tenth ignored, Backspace",
         [](Script& s) { s.type("abcdefghij").key(backspace); }, "ABCDEFGH "},
        {"Backspace on an empty field", [](Script& s) { s.key(backspace).type("x"); }, "X        "},
        {"Enter on an empty field", [](Script&) {}, "         "},
        {"digits ignored, brackets kept", [](Script& s) { s.type("a1[.-"); }, "A[.-     "},
    };
    for (const Case& c : cases) {
        std::remove(game.file("hiscores.dat").c_str());
        Script s = ready();
        c.typing(s);
        s.key(enter).wait(screen_change_ms).key(space);
        const Outcome run = probe({"hall", "1250", "-1"}, s);
        EXPECT_EQ(run.code, 0) << c.what << run.err;
        std::string expected = entry(c.name, "0001250");
        for (int n = 1; n < 10; ++n) expected += blank_entry;
        EXPECT_EQ(hiscores(), expected) << c.what;
    }
}

TEST_F(ProgramTest, EnterStillHeldEndsPlayerTwosEntryEmpty)
{
    Script s = ready();
    // Enter stays down past the end of player 1's entry, so player 2's field finds it pressed and
    // closes with no letters. The score is kept all the same, under nine blanks. The doubled wait
    // covers both entries.
    s.type("a").key_down(enter).wait(2 * screen_change_ms).key_up(enter).wait(100).key(space);
    const Outcome run = probe({"hall", "500", "400"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    std::string expected = entry("A        ", "0000500") + entry("         ", "0000400");
    for (int n = 2; n < 10; ++n) expected += blank_entry;
    EXPECT_EQ(hiscores(), expected);
}

TEST_F(ProgramTest, PlayerTwoMustBeatTheTableAsPlayerOneLeftIt)
{
    std::string table;
    // Builds scores from 1000 down to 100. Adding 10000 and dropping the first digit pads to four
    // places: 900 becomes 10900 and then "0900". The name for 1000 is a character longer and gets
    // one blank less.
    for (int k = 10; k >= 1; --k)
        table += entry("E" + std::to_string(k * 100) + std::string(k == 10 ? 4 : 5, ' '),
                       "000" + std::to_string(k * 100 + 10000).substr(1));
    fronttest::write_file(game.file("hiscores.dat"), table);
    Script s = ready();
    s.type("p").key(enter).wait(screen_change_ms).key(space);
    // The 500 goes in and pushes the 100 off the end, so the lowest score is now 200. Player 2's
    // 150 would have beaten the old last place but not this one, and no second name is asked for.
    const Outcome run = probe({"hall", "500", "150"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    const auto lines = fronttest::lines_of(hiscores());
    ASSERT_EQ(lines.size(), 20u);
    const char* scores[] = {"0001000", "0000900", "0000800", "0000700", "0000600",
                            "0000500", "0000500", "0000400", "0000300", "0000200"};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(2 * k + 1)], std::string(scores[k]) + "\r");
    EXPECT_EQ(lines[12], "P        \r");
}

TEST_F(ProgramTest, OverlargeResultIsStoredAsTheTopValue)
{
    Script s = ready();
    s.type("big").key(enter).wait(screen_change_ms).key(space);
    const Outcome run = probe({"hall", "123456789", "-1"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    // The score field has seven digits, so 123456789 is cut to the largest value that fits and not
    // to its last digits.
    EXPECT_EQ(hiscores().substr(0, 20), entry("BIG      ", "9999999"));
}

TEST_F(ProgramTest, TableAndCreditsEndOnAKeyOrTheLeftButton)
{
    struct Case {
        const char* what;
        Script script;
        int exit_code;
    };
    // The cases that must not end the page run into the time limit and give 124. A key during the
    // fade-in is thrown away as an event, whereas a button still down after it is read as a state
    // and ends the page.
    const Case cases[] = {
        {"a key", ready().key(space), 0},
        {"the left button", ready().click(), 0},
        {"the right button is no way out", ready().wait(0), 124},
        {"a key during the fade-in is thrown away", Script().wait(60).key(space), 124},
        {"a left button held from before ends it once faded in", Script().wait(10).button(true), 0},
    };
    for (const char* screen : {"hall", "creds"}) {
        for (const Case& c : cases) {
            std::string text = c.script.text();
            // The right button is added as a raw script line, the time in milliseconds followed by
            // the action, late enough for the page to have faded in.
            if (std::string(c.what).find("right") != std::string::npos)
                text += std::to_string(screen_change_ms) + " button right down\n";
            const std::vector<std::string> args = std::string(screen) == "hall"
                                                      ? std::vector<std::string>{"hall", "-1", "-1"}
                                                      : std::vector<std::string>{"creds"};
            const Outcome run = fronttest::run_program(FRONT_PROBE, args, game.path(), text,
                                                       runtime.path(), {{"RUCKON_TIMEOUT", "5"}});
            EXPECT_EQ(run.code, c.exit_code) << screen << ": " << c.what << run.err;
            if (c.exit_code == 0) {
                EXPECT_NE(run.out.find("done"), std::string::npos) << screen << ": " << c.what;
            }
        }
    }
    EXPECT_FALSE(has_hiscores()) << "showing the table wrote the file";
}

TEST_F(ProgramTest, MissingPictureEndsTheProgramWhenItIsLoaded)
{
    struct Case {
        const char* picture;
        Script script;
        std::string message;
    };
    const Case cases[] = {
        {"ruckon.qbm", Script(), "RUCKON.QBM not found"},
        {"credits.qbm", ready().key(up).key(up).key(enter), "CREDITS.QBM not found"},
        {"hall.qbm", ready().key(up).key(up).key(up).key(enter), "HALL.QBM not found"},
    };
    // A FIFO in the picture's place is no picture either, and the load does not wait on it.
    for (const Case& c : cases) {
        for (const bool fifo : {false, true}) {
            TempDir dir;
            fronttest::write_fixture_pictures(dir.path());
            std::remove(dir.file(c.picture).c_str());
            if (fifo) {
                // Opening a FIFO to read normally blocks until a writer comes, and here none does,
                // so a loader that simply opened it would hang.
                ASSERT_EQ(mkfifo(dir.file(c.picture).c_str(), 0644), 0);
            }
            const Outcome run = fronttest::run_program(RUCKON_PROBE, {"Rk97"}, dir.path(),
                                                       c.script.text(), runtime.path());
            EXPECT_EQ(run.code, 0) << c.picture << run.err;
            // Screens shown earlier may have printed something, so the message is looked for on
            // the last line.
            EXPECT_EQ(fronttest::lines_of(run.out).back(), c.message)
                << c.picture << (fifo ? " as a FIFO" : "");
        }
    }
}

TEST_F(ProgramTest, DamagedHiscoresStillTakeANewEntry)
{
    struct Case {
        const char* what;
        std::string contents;
    };
    // The length is given because the first text contains NUL bytes; taken as a C string it would
    // end before its first character.
    const Case cases[] = {
        {"binary and NUL bytes", std::string("\0\xff\x01\x02\r\n\xfe\0zz\n", 11)},
        {"a line of 100 000 characters", std::string(100000, 'W') + "\r\n0000010\r\n"},
        {"three lines", "ONE\r\n0000100\r\nTWO"},
        {"LF alone", "A\n0000050\nB\n0000040\n"},
        {"CR alone", "A\r0000050\rB\r0000040\r"},
    };
    for (const Case& c : cases) {
        fronttest::write_file(game.file("hiscores.dat"), c.contents);
        Script s = ready();
        s.type("new").key(enter).wait(screen_change_ms).key(space);
        const Outcome run = probe({"hall", "777", "-1"}, s);
        EXPECT_EQ(run.code, 0) << c.what << run.err;
        const std::string text = hiscores();
        // What the damaged lines are read as may leave entries above the new one, so it is
        // searched for and not expected at the top.
        EXPECT_NE(text.find("NEW      \r\n0000777\r\n"), std::string::npos) << c.what;
        // Ten whole entries of two lines are written, however many lines the damaged file had.
        EXPECT_EQ(fronttest::lines_of(text).size(), 20u) << c.what;
    }
}

TEST_F(ProgramTest, UnwritableHiscoresAreLeftAsTheyAre)
{
    const std::string old = entry("KEEP     ", "0000300");
    fronttest::write_file(game.file("hiscores.dat"), old);
    chmod(game.file("hiscores.dat").c_str(), 0444);
    Script s = ready();
    s.type("new").key(enter).wait(screen_change_ms).key(space);
    Outcome run = probe({"hall", "777", "-1"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(hiscores(), old);
    chmod(game.file("hiscores.dat").c_str(), 0644);
    std::remove(game.file("hiscores.dat").c_str());
    // A directory of that name cannot be opened for writing, which is a second way for saving to
    // fail. The check at the end makes sure it was not removed or replaced by a file.
    ASSERT_EQ(mkdir(game.file("hiscores.dat").c_str(), 0700), 0);
    run = probe({"hall", "777", "-1"}, s);
    EXPECT_EQ(run.code, 0) << run.err;
    struct stat st {};
    EXPECT_TRUE(stat(game.file("hiscores.dat").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

#ifdef RUCKON_PROGRAM
// The whole game as a new user meets it: the menu, a one-player match played with the mouse at
// the easy setting, a name typed into the hall of fame, the credits page and the exit.
TEST(WholeGame, OnePlayerMatchIntoTheHallOfFame)
{
    const testing_support::GameFolder game(
        {"ruckon.qbm", "sprites.qbm", "credits.qbm", "hall.qbm"});
    ASSERT_EQ(game.missing(), "");
    TempDir runtime;
    Script s = ready();
    for (int k : {down, down, down, enter, enter, up, up, up}) s.key(k);  // EASY
    s.mouse(2 * 160, line_y(1)).wait(300).click();                        // START with the mouse
    // Paddle 1 follows the pointer up and down; this sweep wins points off the computer.
    std::string sweep;
    // The sweep begins 200 ms after the click and adds a position every 30 ms. The row swings
    // between 40 and 160 round the middle row 100, one full swing taking about 1.6 seconds.
    for (int t = s.now_ms() + 200; t < 80000; t += 30) {
        const int y = static_cast<int>(100 + 60 * std::sin((t - s.now_ms() - 200) / 250.0));
        sweep += std::to_string(t) + " mouse 100 " + std::to_string(y) + "\n";
    }
    Script after;
    // This script counts its time from 0 again, so the long wait puts its keys after the last step
    // of the sweep, which ends before 80000 ms.
    after.wait(85000)
        .type("ace")
        .key(enter)
        .wait(screen_change_ms)
        .key(space)
        .wait(screen_change_ms);
    after.key(up).key(enter).wait(screen_change_ms).click().wait(screen_change_ms).key(esc);
    const std::string trace = runtime.file("trace.txt");
    const Outcome run = fronttest::run_program(
        RUCKON_PROGRAM, {"Rk97"}, game.path().string(), s.text() + sweep + after.text(),
        runtime.path(), {{"RUCKON_TRACE", trace}, {"RUCKON_TIMEOUT", "200"}});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Press ESC"), std::string::npos);
    const std::vector<testing_support::TraceLine> lines = testing_support::read_trace(trace);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back().kind, "end");
    const long long sc1 = lines.back().i("sc1");
    // With no points the game would not ask for a name, and the comparison of the file below would
    // fail without saying why.
    ASSERT_GT(sc1, 0) << "the sweep no longer wins points; the hall of fame was not reached";
    // Seven zeros in front and the last seven characters kept pad the score: 350 becomes
    // "0000000350" and then "0000350".
    std::string digits = "0000000" + std::to_string(sc1);
    std::string expected = entry("ACE      ", digits.substr(digits.size() - 7));
    for (int n = 1; n < 10; ++n) expected += blank_entry;
    EXPECT_EQ(fronttest::read_file(game.file("hiscores.dat")), expected);
}
#endif
