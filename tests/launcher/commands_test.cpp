// The pieces of run's launch sequence: the command lines byte for byte, the interpreter and its
// 124-character limit, the pause across midnight and in coarse clock steps, the mouse reset,
// and the keys of the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "harness.h"
#include "host/files.h"
#include "host/mouse.h"
#include "host/program.h"
#include "host/tty_keys.h"
#include "launcher.h"
#include "protocol.h"

namespace {

using launcher::Launcher;

Launcher with_options(const std::string& card, const std::string& port, const std::string& irq,
                      const std::string& dma, const std::string& rate)
{
    Launcher l;
    l.cardopt = card;
    l.portopt = port;
    l.irqopt = irq;
    l.dmaopt = dma;
    l.rateopt = rate;
    return l;
}

TEST(CommandLines, PlayerWithEveryOption)
{
    const Launcher l = with_options(" -c5", " -p220", " -i5", " -d1", " -s32");
    EXPECT_EQ(launcher::player_command(l),
              "DMP MUSIC.S3M -c5 -p220 -i5 -d1 -s32 -m -x \"-w ruckon Rk97  -p220\"");
    EXPECT_EQ(launcher::mixstow_command(l), "mixstow Rk97 -p220");
    EXPECT_EQ(launcher::mixback_command(l), "mixback Rk97 -p220");
    EXPECT_EQ(protocol::launch_token, "Rk97");
}

TEST(CommandLines, PlayerWithoutOptions)
{
    const Launcher l;
    EXPECT_EQ(launcher::player_command(l), "DMP MUSIC.S3M -m -x \"-w ruckon Rk97 \"");
    EXPECT_EQ(launcher::mixstow_command(l), "mixstow Rk97");
    EXPECT_EQ(launcher::intro_command(), "intro.exe Rk97");
    EXPECT_EQ(launcher::game_command(), "ruckon Rk97");
}

// The longest player command is far below the limit.
TEST(CommandLines, LongestPlayerCommandFits)
{
    const Launcher l = with_options(" -c5", " -p220", " -i10", " -d5", " -s44");
    EXPECT_LE(launcher::player_command(l).size(), launcher::max_command_line);
}

// run's commands through the PC's interpreter: a line of up to 124 characters runs, a longer
// one is a run-time failure (the error trap) and runs nothing, and whatever the program does,
// run goes on.
class Interpreter : public testing::Test {
protected:
    void SetUp() override
    {
        host::use_programs(table);
        dir.write("marker", "");
        start = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(start);
        host::use_programs({});
    }

    static int mark(int, char**)
    {
        std::ofstream("ran") << "x";
        return 3;
    }
    static constexpr host::Program table[] = {{"marker", mark}};

    // Blanks after the command make the line exactly `length` characters long.
    static std::string line_of_length(std::size_t length)
    {
        std::string line = "marker";
        line.resize(length, ' ');
        line.back() = 'z';
        return line;
    }

    launcher_test::GameDir dir;
    std::filesystem::path start;
};

TEST_F(Interpreter, RunsLinesUpTo124Characters)
{
    launcher::run_command(line_of_length(124));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ran"));
}

TEST_F(Interpreter, LongerLineIsARuntimeFailureAndRunsNothing)
{
    EXPECT_THROW(launcher::run_command(line_of_length(125)), launcher::RuntimeFailure);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran"));
}

TEST_F(Interpreter, GoesOnWhateverTheProgramDoes)
{
    EXPECT_NO_THROW(launcher::run_command("no-such-program-anywhere"));
    EXPECT_NO_THROW(launcher::run_command("exit 3"));
    EXPECT_NO_THROW(launcher::run_command("marker"));
}

// Clock readings start + k * step, wrapped at midnight; the pause takes exactly the readings
// up to the first one half a second after the start.
TEST(Pause, EndsAtTheFirstReadingHalfASecondLater)
{
    struct Case {
        const char* name;
        double start_s;
        double step_s;
        int readings;
    };
    const Case cases[] = {
        {"fine steps", 43200.0, 1.0 / 64, 33},
        {"coarse steps of 1/16 s", 43200.0, 1.0 / 16, 9},
        {"steps larger than the pause", 43200.0, 0.75, 2},
        {"across midnight", 86399.75, 1.0 / 64, 33},
        {"across midnight in one step", 86399.9375, 0.5, 2},
    };
    for (const Case& c : cases) {
        int readings = 0;
        int idles = 0;
        auto clock = [&] {
            double t = c.start_s + readings++ * c.step_s;
            return t >= 86400.0 ? t - 86400.0 : t;
        };
        Launcher l;
        launcher::pause_half_second(l, clock, [&] { ++idles; });
        EXPECT_EQ(readings, c.readings) << c.name;
        EXPECT_EQ(idles, c.readings - 2) << c.name;
        EXPECT_EQ(l.starttime, c.start_s) << c.name;
    }
}

// Headless, the clock starts just before midnight; a pause that waited for a reading above
// 86400.3 would poll until the virtual time limit.
TEST(Pause, RunGoesOnAcrossMidnight)
{
    launcher_test::GameDir dir;
    dir.stand_ins();
    dir.write("ruckon.cfg", "0\r\n");
    dir.link("run", RUN_PROGRAM);
    const launcher_test::Outcome o =
        dir.run({"./run"}, {{"RUCKON_CLOCK", "23:59:59.8"}, {"RUCKON_TIMEOUT", "5"}});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(dir.calls().size(), 2u);
}

// One launch at a time in a game folder: a second one says so and starts nothing, so it cannot
// save the volume that the first one's game has faded out.
TEST(OneFolder, ASecondLaunchSaysSoAndStartsNothing)
{
    launcher_test::GameDir dir;
    dir.stand_ins();
    dir.write("ruckon.cfg", "52513\r\n");
    dir.link("run", RUN_PROGRAM);
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    bool busy = true;
    host::files::Lock first = host::files::try_lock_launch(busy);
    std::filesystem::current_path(start);
    ASSERT_TRUE(first.held());

    const launcher_test::Outcome second = dir.run({"./run"});
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(launcher_test::lines_of(second.out).back(),
              "Ruckon '97 is already running in this folder!");
    EXPECT_TRUE(dir.calls().empty());

    first = host::files::Lock();
    const launcher_test::Outcome alone = dir.run({"./run"});
    EXPECT_EQ(alone.code, 0) << alone.err;
    EXPECT_EQ(dir.calls().size(), 4u) << "intro, mixstow, DMP, mixback";
}

// A program of the launch that fails gives the launch its exit code (the first that failed,
// when more do), and the launch goes on past it, so that the voice volume is given back.
TEST(LaunchExitCode, TheFirstProgramThatFailedGivesItsCode)
{
    struct Case {
        const char* name;
        const char* cfg;
        std::vector<std::pair<std::string, std::string>> stand_ins;  // name, what it does
        int code;
        std::size_t calls;
    };
    const Case cases[] = {
        {"nothing fails", "52513\r\n", {}, 0, 4},
        {"the game, no sound", "0\r\n", {{"ruckon", "exit 3"}}, 3, 2},
        {"the music player", "52513\r\n", {{"DMP", "exit 3"}}, 3, 4},
        {"the give-back", "52513\r\n", {{"mixback", "exit 5"}}, 5, 4},
        {"the intro, then the game",
         "0\r\n",
         {{"intro.exe", "exit 2"}, {"ruckon", "exit 3"}},
         2,
         2},
    };
    for (const Case& c : cases) {
        launcher_test::GameDir dir;
        dir.stand_ins();
        for (const auto& [name, then] : c.stand_ins) dir.stand_in(name, then);
        dir.write("ruckon.cfg", c.cfg);
        dir.link("run", RUN_PROGRAM);
        const launcher_test::Outcome o = dir.run({"./run"});
        EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.err;
        EXPECT_EQ(dir.calls().size(), c.calls) << c.name;
        EXPECT_FALSE(dir.read("mixback.due")) << c.name << ": the note of the give-back is left";
    }
}

// The note a launch killed between mixstow and mixback leaves: the next launch writes the byte
// kept in voice.vol back to the card the note names, before anything stows it again, and the
// note goes. (No sound this time, so only the give-back touches the card.)
TEST(GiveBack, ANoteLeftBehindGivesTheStowedVolumeBackFirst)
{
    struct Case {
        const char* name;
        std::optional<std::string> note;
        std::optional<std::string> voice;
        int volume;  // the card's afterwards, from 0xFF
    };
    const Case cases[] = {
        {"a note for the card at 220h", "220\r\n", "\x5A", 0x5A},
        {"no note", std::nullopt, "\x5A", 0xFF},
        {"a note for no card", "300\r\n", "\x5A", 0xFF},
        {"a note, nothing stowed", "220\r\n", std::nullopt, 0xFF},
        {"a note, an empty voice.vol", "220\r\n", "", 0xFF},
    };
    for (const Case& c : cases) {
        launcher_test::GameDir dir;
        dir.stand_ins();
        dir.write("ruckon.cfg", "0\r\n");
        dir.link("run", RUN_PROGRAM);
        if (c.note) dir.write("mixback.due", *c.note);
        if (c.voice) dir.write("voice.vol", *c.voice);
        launcher_test::set_voice_volume(dir, 0xFF);
        const launcher_test::Outcome o = dir.run({"./run"});
        EXPECT_EQ(o.code, 0) << c.name << "\n" << o.err;
        EXPECT_EQ(launcher_test::voice_volume(dir), c.volume) << c.name;
        EXPECT_FALSE(dir.read("mixback.due")) << c.name;
        EXPECT_EQ(dir.read("voice.vol"), c.voice) << c.name << ": voice.vol stays as it was";
    }
}

TEST(MouseReset, ButtonCountOrNothing)
{
    struct Case {
        bool installed;
        int buttons;
        std::int16_t count;
    };
    const Case cases[] = {{true, 2, 2}, {true, 3, 3}, {false, 2, 0}, {true, 0, 0}};
    const host::MouseDriver saved = host::mouse();
    for (const Case& c : cases) {
        host::mouse().installed = c.installed;
        host::mouse().buttons_count = c.buttons;
        std::int16_t count = -1;
        launcher::MouseReset(count);
        EXPECT_EQ(count, c.count) << c.installed << " " << c.buttons;
    }
    host::mouse() = saved;
}

TEST(TerminalKeys, LoneEscapesApartFromSequences)
{
    using host::tty_keys::Key;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"Esc", "\x1b", {Key::escape}},
        {"two Escs in one read", "\x1b\x1b", {Key::escape, Key::escape}},
        {"Up", "\x1b[A", {Key::up}},
        {"Down and Left from the keypad", "\x1bOB\x1bOD", {Key::down, Key::left}},
        {"Ctrl+Right", "\x1b[1;5C", {Key::right}},
        {"F1", "\x1bOP", {Key::other}},
        {"F5", "\x1b[15~", {Key::other}},
        {"Alt+x", "\x1bx", {Key::other}},
        {"Esc after a key", "a\x1b", {Key::other, Key::escape}},
        {"Esc after an arrow", "\x1b[C\x1b", {Key::right, Key::escape}},
        {"Enter", "\r", {Key::enter}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::tty_keys::decode_keys(c.bytes), c.keys) << c.name;
}

}  // namespace
