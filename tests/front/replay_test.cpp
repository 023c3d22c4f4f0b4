// Recordings of the game program and their replay: the same trace, terminal and hall of fame,
// and recordings that cannot be played refused before anything runs.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "game_folder.h"
#include "gif_layers.h"
#include "readers.h"
#include "scancodes.h"
#include "support.h"

using fronttest::Outcome;
using fronttest::Script;
using fronttest::TempDir;

#ifdef RUCKON_PROGRAM
namespace {

using scancode::down, scancode::enter, scancode::esc, scancode::space, scancode::up;
constexpr int screen_change_ms = 700;

// The text with its check line made again for what is before it: a file changed on purpose.
std::string resealed(const std::string& text)
{
    const std::size_t check = text.rfind("\ncheck ") + 1;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < check; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 0x100000001b3ull;
    }
    const std::size_t count_end = text.find(' ', check + 6);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return text.substr(0, count_end + 1) + hex + "\n";
}

class ReplayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(game.missing(), ""); }

    Outcome record(const std::string& script, const std::string& trace)
    {
        return fronttest::run_program(RUCKON_PROGRAM, {"Rk97"}, game.path().string(), script,
                                      runtime.path(),
                                      {{"RUCKON_TRACE", trace},
                                       {"RUCKON_RECORD", recording()},
                                       {"RUCKON_CLOCK", "09:41:07.25"}});
    }

    // Played back in a fresh copy of the game folder, with another time of day, and no script.
    Outcome replay(const std::string& file, const std::string& trace)
    {
        return fronttest::run_program(RUCKON_PROGRAM, {"Rk97"}, game.path().string(), "",
                                      runtime.path(),
                                      {{"RUCKON_TRACE", trace},
                                       {"RUCKON_REPLAY", file},
                                       {"RUCKON_SCRIPT", ""},
                                       {"RUCKON_CLOCK", "23:00:00"}});
    }

    std::string recording() const { return runtime.file("match.rec"); }
    std::string hiscores() const { return fronttest::read_file(game.file("hiscores.dat")); }

    const testing_support::GameFolder game{
        {"ruckon.qbm", "sprites.qbm", "credits.qbm", "hall.qbm"}};
    TempDir runtime;
};

// A one-player match on the mouse into the hall of fame, then the exit.
std::string mouse_match_script()
{
    Script s;
    s.wait(screen_change_ms);
    for (int k : {down, down, down, enter, enter, up, up, up}) s.key(k);  // EASY
    s.mouse(2 * 160, 10).wait(300).click();                               // START with the mouse
    std::string sweep;
    for (int t = s.now_ms() + 200; t < 80000; t += 30) {
        const int y = static_cast<int>(100 + 60 * std::sin((t - s.now_ms() - 200) / 250.0));
        sweep += std::to_string(t) + " mouse 100 " + std::to_string(y) + "\n";
    }
    Script after;
    after.wait(85000).type("ace").key(enter).wait(screen_change_ms).key(space);
    after.wait(screen_change_ms).key(esc);
    return s.text() + sweep + after.text();
}

// A one-player match on the keys, the arrows held and tapped, a pause, and Esc, then the exit.
std::string keys_match_script()
{
    Script s;
    s.wait(screen_change_ms);
    for (int k : {down, down, enter, up, up, enter}) s.key(k);  // P1 KEYBOARD, START
    s.wait(1000).key_down(up).wait(500).key_up(up).key_down(down).wait(700).key_up(down);
    // The picture stands still while the match is paused.
    s.key(scancode::p).wait(200).shot("paused").wait(200).key(scancode::p);
    for (int i = 0; i < 20; ++i) s.key(i % 3 ? up : down);
    // Esc ends the match; the hall of fame shows its table until a key, then Esc in the menu.
    s.wait(2000).key(esc).wait(screen_change_ms * 2).key(space);
    s.wait(screen_change_ms * 2).key(esc);
    return s.text();
}

// A match on the keys ended by the window's close button: the game writes its closing page.
std::string closed_match_script()
{
    Script s;
    s.wait(screen_change_ms);
    for (int k : {down, down, enter, up, up, enter}) s.key(k);
    s.wait(1000).key_down(up).wait(500).key_up(up).wait(1000).close();
    return s.text();
}

TEST_F(ReplayTest, ReplayGivesTheSameTraceTerminalAndHallOfFame)
{
    struct Case {
        const char* what;
        std::string script;
        bool into_the_hall;
    };
    const Case cases[] = {{"mouse", mouse_match_script(), true},
                          {"keys", keys_match_script(), false},
                          {"closed", closed_match_script(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(game.file("hiscores.dat").c_str());
        const Outcome first = record(c.script, runtime.file("first.trace"));
        ASSERT_EQ(first.code, 0) << first.err;
        const std::string table = hiscores();
        const std::string trace = fronttest::read_file(runtime.file("first.trace"));
        ASSERT_NE(trace.find("pass n=100 "), std::string::npos) << "the match did not run";
        EXPECT_EQ(table.find("ACE") != std::string::npos, c.into_the_hall) << table;
        std::remove(game.file("hiscores.dat").c_str());
        const Outcome second = replay(recording(), runtime.file("second.trace"));
        ASSERT_EQ(second.code, 0) << second.err;
        EXPECT_EQ(fronttest::read_file(runtime.file("second.trace")), trace);
        EXPECT_EQ(second.out, first.out);
        EXPECT_NE(second.out.find("Press ESC"), std::string::npos) << "no closing page";
        EXPECT_EQ(hiscores(), table);
        std::remove(runtime.file("first.trace").c_str());
        std::remove(runtime.file("second.trace").c_str());
    }
}

// A program that is stopped keeps what it saw: a recording cut at a frame replays to that
// point, the trace so far is the start of the whole one, and the replay says it is damaged.
TEST_F(ReplayTest, RecordingCutShortReplaysUpToItsEnd)
{
    ASSERT_EQ(record(keys_match_script(), runtime.file("whole.trace")).code, 0);
    const std::string whole = fronttest::read_file(recording());
    // Frame 300 is in the middle of the match.
    const std::size_t cut = whole.find("\n300 ") + 1;
    fronttest::write_file(runtime.file("cut.rec"), whole.substr(0, cut));
    const Outcome run = replay(runtime.file("cut.rec"), runtime.file("cut.trace"));
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(run.err.rfind(runtime.file("cut.rec") +
                                ": damaged (it has no end line): replayed as far as line ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::string part = fronttest::read_file(runtime.file("cut.trace"));
    const std::string full = fronttest::read_file(runtime.file("whole.trace"));
    ASSERT_GT(part.size(), 1000u);
    ASSERT_LT(part.size(), full.size());
    const std::size_t last_line = part.rfind('\n', part.size() - 2) + 1;
    EXPECT_EQ(full.compare(0, last_line, part, 0, last_line), 0);
}

// The settings that change what the game does go into the recording as they were given, and
// the replay runs with them by itself: a heap too small for the game fails again.
TEST_F(ReplayTest, ReplayTakesTheRecordedSettings)
{
    const Outcome first = fronttest::run_program(
        RUCKON_PROGRAM, {"Rk97"}, game.path().string(), keys_match_script(), runtime.path(),
        {{"RUCKON_RECORD", recording()}, {"RUCKON_HEAP", "1000"}, {"RUCKON_MOUSE", "none"}});
    ASSERT_EQ(first.code, 203) << first.err;
    const std::string header = fronttest::read_file(recording());
    EXPECT_NE(header.find("\nsetting RUCKON_MOUSE none\nsetting RUCKON_HEAP 1000\nbegin\n"),
              std::string::npos)
        << header;
    const Outcome again = replay(recording(), runtime.file("again.trace"));
    EXPECT_EQ(again.code, 203) << again.err;
    EXPECT_EQ(again.out, first.out);
}

TEST_F(ReplayTest, UnplayableRecordingsAreRefusedBeforeAnythingRuns)
{
    ASSERT_EQ(record(keys_match_script(), runtime.file("made.trace")).code, 0);
    const std::string good = fronttest::read_file(recording());
    const std::size_t body = good.find("begin\n") + 6;
    const std::string header = good.substr(0, body);
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // after "FILE"
    };
    const Case cases[] = {
        {"not a recording", "hello\n", ": not a recording"},
        {"another format", replace("ruckon-recording 2", "ruckon-recording 7"),
         ": a recording of format 7; this build reads format 2"},
        {"another program", replace("program ruckon", "program intro"),
         ": a recording of intro, not of ruckon"},
        {"another build", replace("build ", "build 0.9-"), ": recorded by build 0.9-"},
        {"unknown setting", replace("begin\n", "setting RUCKON_HOST sdl\nbegin\n"),
         ":4: not a setting of the header"},
        {"a setting out of its form", replace("begin\n", "setting RUCKON_HEAP lots\nbegin\n"),
         ":4: RUCKON_HEAP must be a whole number"},
        {"no begin", header.substr(0, header.size() - 6), ": the header has no 'begin'"},
        {"unknown reading", header + "0 0 joystick 1\n", ":5: unknown reading 'joystick'"},
        {"too few fields", header + "0 0 mouse 1 2\n", ":5: too few fields for mouse"},
        {"not a number", header + "0 0 port 96 x\n", ":5: 'x' is not a number"},
        {"bad repeat", header + "0 0 kbhit 0 x1\n", ":5: a repeat must be xN"},
        {"again before its readings", header + "0 0 kbhit 0\n0 0 again 2 x3\n",
         ":6: fewer readings before it than it repeats"},
        {"again of one", header + "0 0 kbhit 0\n0 0 again 1 x3\n", ":6: an again line must be"},
        {"time backwards", header + "3 900 kbhit 0\n2 800 kbhit 0\n",
         ":6: the time runs backwards"},
        {"after the check line", good + "9 9 kbhit 0\n",
         ":" + std::to_string(std::count(good.begin(), good.end(), '\n') + 1) +
             ": nothing may follow the check line"},
        {"after the end line", replace("\ncheck ", "\n9 9 kbhit 0\ncheck "),
         ":" + std::to_string(std::count(good.begin(), good.end(), '\n')) +
             ": readings after the end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = runtime.file("bad.rec");
        fronttest::write_file(file, c.text);
        const std::string trace = runtime.file("bad.trace");
        const Outcome run = replay(file, trace);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err.rfind(file + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fronttest::exists(trace));
    }
}

// The lines of `script` for the game alone, in a launch where other programs read keys too.
std::string for_the_game(const std::string& script)
{
    std::string out;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) out += "ruckon: " + line + "\n";
    return out;
}

// A launch on the sound path recorded into one file, run, intro, mixstow, the music player, the
// game and mixback: the player's readings of the voice volume are in it, and the replay of run
// gives the same trace, hall of fame and text screens.
TEST(Recording, AWholeLaunchInOneFileReplaysWhole)
{
    testing_support::GameFolder game;
    game.bring_all({"ruckon.cfg", "hiscores.dat"});
    ASSERT_EQ(game.missing(), "");
    game.write("ruckon.cfg", "52513\r\n");
    TempDir records;
    const std::string file = records.file("launch.rec");
    const Outcome first =
        fronttest::run_program(game.file("run"), {}, game.path().string(),
                               for_the_game(mouse_match_script()), game.runtime().string(),
                               {{"RUCKON_RECORD", file},
                                {"RUCKON_TRACE", records.file("first.trace")},
                                {"RUCKON_CLOCK", "09:41:07.25"},
                                {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string text = fronttest::read_file(file);
    EXPECT_EQ(text.rfind("ruckon-recording 2\nprogram run\n", 0), 0u);
    for (const char* started : {" exec intro\n", " exec mixstow\n", " exec ruckon\n",
                                " exec mixback\n", " voice 544 255\n", " voice 544 0\n"})
        EXPECT_NE(text.find(started), std::string::npos) << started;
    const std::string table = fronttest::read_file(game.file("hiscores.dat"));
    EXPECT_NE(table.find("ACE"), std::string::npos) << table;
    const std::string trace = fronttest::read_file(records.file("first.trace"));
    ASSERT_NE(trace.find("pass n=100 "), std::string::npos) << "the match did not run";

    std::remove(game.file("hiscores.dat").c_str());
    const Outcome again = fronttest::run_program(game.file("run"), {}, game.path().string(), "",
                                                 game.runtime().string(),
                                                 {{"RUCKON_REPLAY", file},
                                                  {"RUCKON_SCRIPT", ""},
                                                  {"RUCKON_TRACE", records.file("again.trace")},
                                                  {"RUCKON_CLOCK", "23:00:00"}});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(fronttest::read_file(records.file("again.trace")), trace);
    EXPECT_EQ(fronttest::read_file(game.file("hiscores.dat")), table);
    EXPECT_EQ(again.out, first.out);
    EXPECT_NE(again.out.find("Press ESC"), std::string::npos);
    EXPECT_EQ(again.err, "") << "a replay opens no device";
}

// What a hostile sender or a careless copy makes of a recording: each is refused before anything
// runs, or replayed as far as it goes and reported damaged; never a success, and one line.
TEST_F(ReplayTest, HostileAndDamagedRecordingsEndWithCodeTwo)
{
    ASSERT_EQ(record(keys_match_script(), runtime.file("made.trace")).code, 0);
    const std::string good = fronttest::read_file(recording());
    const std::string header = good.substr(0, good.find("begin\n") + 6);
    const std::size_t end_line = good.rfind("\nend ") + 1;
    const std::size_t check_line = good.rfind("\ncheck ") + 1;
    auto version = [&](const std::string& v) { return "ruckon-recording " + v + good.substr(18); };
    std::string nul = good;
    const std::size_t nul_at = nul.find(" kbhit 0\n");
    nul.replace(nul_at, 9, std::string(" kbhit 0\0\n", 10));
    const auto nul_line =
        std::count(nul.begin(), nul.begin() + static_cast<long>(nul_at), '\n') + 1;
    std::string crlf;
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::size_t half = good.size() / 2;
    while (good[half - 1] == '\n' || good[half] == '\n') ++half;
    std::string changed = good;
    const std::size_t mouse = changed.find(" mouse ") + 7;
    changed[mouse] = changed[mouse] == '1' ? '2' : '1';
    std::string totals = header;
    for (int i = 0; i < 1200; ++i)
        totals += "0 0 kbhit " + std::to_string(i % 2) + " x1000000000000\n";
    const std::string fifo = runtime.file("fifo.rec");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = runtime.file("huge.rec");
    fronttest::write_file(huge, good);
    ASSERT_EQ(truncate(huge.c_str(), 100 << 20), 0);
    const std::string not_a_recording =
        ": not a recording (its first line is not 'ruckon-recording 2')";
    struct Case {
        const char* what;
        std::string text;  // written into the file, unless `path` is given
        std::string message;
        bool runs = false;  // replayed as far as it goes
    };
    const Case cases[] = {
        {"an again count past 64 bits",
         header + "0 0 kbhit 0\n0 0 mouse 1 2 3\n0 0 again 2 x9223372036854775807\n",
         ":7: an again line must be 'FRAME NS again C xN'"},
        {"repeats that overflow the total",
         header + "0 0 kbhit 0 x9000000000000000000\n0 0 kbhit 1 x9000000000000000000\n",
         ":5: a repeat must be xN with N from 2 to 1000000000000"},
        {"repeats that add up past the cap", totals, ":1130: more than 1125899906842624 readings"},
        {"a port past its range", header + "0 0 port 99999999999 0\n",
         ":5: '99999999999' is out of range: a port's number is from 0 to 65535"},
        {"a key below zero", header + "0 0 key -9223372036854775808 0\n",
         ":5: '-9223372036854775808' is out of range: a key's character is from 0 to 255"},
        {"a mouse value past 32 bits", header + "0 0 mouse 4294967296 0 0\n",
         ":5: '4294967296' is out of range: a mouse's x is from -32768 to 32767"},
        {"a time past 64 bits", header + "0 9223372036854775808 kbhit 0\n", ":5: not a reading"},
        {"a version past 32 bits", version("4294967297"), not_a_recording},
        {"a version with a fraction", version("1.9"), not_a_recording},
        {"a version and more", version("2 extra"), not_a_recording},
        {"a version with a leading zero", version("02"), not_a_recording},
        {"a version with a plus", version("+2"), not_a_recording},
        {"the format before the check line", version("1"),
         ": a recording of format 1; this build reads format 2"},
        {"a NUL after a number", nul,
         ":" + std::to_string(nul_line) + ": a byte that is not text (0x00)"},
        {"CR LF line ends", crlf, ":1: the line ends in CR LF; a recording has LF line ends only"},
        {"a line too long", header + std::string(300, '7') + "\n",
         ":5: a line longer than 200 bytes"},
        {"one value changed", changed,
         ":" + std::to_string(std::count(good.begin(), good.end(), '\n')) +
             ": damaged: the check line does not match the lines before it"},
        {"cut in half", good.substr(0, half),
         ": damaged (it is cut short in a line, and has no end line): replayed as far as line ",
         true},
        {"never ended", good.substr(0, end_line), ": damaged (it has no end line)", true},
        {"without its check line", good.substr(0, check_line),
         ": damaged (it ends without its check line)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = runtime.file("bad.rec");
        fronttest::write_file(file, c.text);
        const std::string trace = runtime.file("bad.trace");
        std::remove(trace.c_str());
        const Outcome run = replay(file, trace);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err.rfind(file + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(fronttest::exists(trace), c.runs);
    }
    // What is not a regular file, or too large, is refused before a byte of it is read.
    const std::pair<std::string, std::string> files[] = {
        {fifo, ": not a regular file"},
        {"/dev/zero", ": not a regular file"},
        {huge, ": larger than 32 MiB, the most a recording may be"}};
    for (const auto& [file, message] : files) {
        SCOPED_TRACE(file);
        const Outcome run = replay(file, runtime.file("bad.trace"));
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, file + message + "\n");
    }
}

// %p in the name stands for the program's: a launch on the no-sound path records the
// launcher, the intro and the game each into a file of its own, and the game's replays.
TEST(Recording, EachProgramOfALaunchItsOwnWithPercentP)
{
    testing_support::GameFolder game;
    game.bring_all({"ruckon.cfg", "hiscores.dat"});
    game.write("ruckon.cfg", "00000");
    ASSERT_EQ(game.missing(), "");
    Script s;
    s.for_program("intro").at(300).key(space);
    s.for_program("ruckon").at(700).key(esc);
    // run's wait for Esc after the game, on run's own clock, which the game's time moved on.
    s.for_program("run").at(5000).key(esc);
    TempDir records;
    const Outcome run = fronttest::run_program(game.file("run"), {}, game.path().string(), s.text(),
                                               game.runtime().string(),
                                               {{"RUCKON_RECORD", records.file("%p.rec")}});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* program : {"run", "intro", "ruckon"}) {
        const std::string text = fronttest::read_file(records.file(std::string(program) + ".rec"));
        EXPECT_EQ(text.rfind("ruckon-recording 2\nprogram " + std::string(program) + "\n", 0), 0u)
            << program;
    }
    const Outcome replay = fronttest::run_program(
        game.file("ruckon"), {"Rk97"}, game.path().string(), "", game.runtime().string(),
        {{"RUCKON_REPLAY", records.file("ruckon.rec")}, {"RUCKON_SCRIPT", ""}});
    EXPECT_EQ(replay.code, 0) << replay.err;
    EXPECT_NE(replay.out.find("Press ESC"), std::string::npos);
}

// A recording is never written through a link, and one that cannot be written is said at once.
TEST_F(ReplayTest, RecordingThroughALinkIsRefused)
{
    const std::string target = runtime.file("target");
    fronttest::write_file(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), recording().c_str()), 0);
    const Outcome run = record(keys_match_script(), runtime.file("linked.trace"));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err.rfind(recording() + ": cannot write the recording: ", 0), 0u) << run.err;
    EXPECT_EQ(fronttest::read_file(target), "keep");
    EXPECT_FALSE(fronttest::exists(runtime.file("linked.trace")));
}

// A recording whose readings no longer fit the program (here, a key read where the mouse was)
// ends the replay at that reading, naming its line.
TEST_F(ReplayTest, ReplayThatGoesItsOwnWayIsStopped)
{
    ASSERT_EQ(record(keys_match_script(), runtime.file("made.trace")).code, 0);
    std::string text = fronttest::read_file(recording());
    const std::size_t at = text.find(" mouse ");
    const std::size_t line = std::count(text.begin(), text.begin() + at, '\n') + 1;
    text.replace(at, text.find('\n', at) - at, " kbhit 0");
    fronttest::write_file(recording(), resealed(text));
    const Outcome run = replay(recording(), runtime.file("own.trace"));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, recording() + ":" + std::to_string(line) +
                           ": the program read the mouse where the recording has the kbhit; the "
                           "replay has gone its own way\n");
}

// The shown picture at `time_cs` of a GIF: its frames laid over one another up to that time,
// each frame's transparent pixels leaving what was there.
bool gif_picture_at(const std::string& path, long time_cs, std::vector<std::uint32_t>& rgb)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) return false;
    rgb.assign(320 * 200, 0xFF000000u);
    long start = 0;
    for (int i = 0; i < gif->ImageCount && start <= time_cs; ++i) {
        const GraphicsControlBlock gcb = testing_support::lay_gif_frame(gif, i, rgb, 0xFF000000u);
        start += gcb.DelayTime;
    }
    DGifCloseFile(gif, &error);
    return true;
}

// A replay written as a GIF: ImageMagick reads every frame, the delays add up to the run's
// length, and the paused match in it is the picture the recorded run showed.
TEST_F(ReplayTest, ReplayAsAGif)
{
    const std::string script = keys_match_script();
    ASSERT_EQ(record(script, runtime.file("made.trace")).code, 0);
    const std::string gif = runtime.file("clip.gif");
    const Outcome run = fronttest::run_program(
        RUCKON_PROGRAM, {"Rk97"}, game.path().string(), "", runtime.path(),
        {{"RUCKON_REPLAY", recording()}, {"RUCKON_SCRIPT", ""}, {"RUCKON_GIF", gif}});
    ASSERT_EQ(run.code, 0) << run.err;
    const testing_support::RunResult id =
        testing_support::run_program({"/usr/bin/identify", "-format", "%T\n", gif});
    ASSERT_EQ(id.code, 0) << id.err;
    EXPECT_EQ(id.err, "");
    const std::vector<std::string> delays = fronttest::lines_of(id.out);
    EXPECT_GT(delays.size(), 300u);
    // ImageMagick and giflib find the same frames.
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(delays.size(), static_cast<std::size_t>(file->ImageCount));
    DGifCloseFile(file, &error);
    long total_cs = 0;
    for (const std::string& d : delays) total_cs += std::stol(d);
    const std::string rec = fronttest::read_file(recording());
    const long long end_ns = std::stoll(rec.substr(rec.find(' ', rec.rfind("\nend ") + 5) + 1));
    // From the first picture, a few retraces in, to the end of the run.
    const long run_cs = static_cast<long>(end_ns / 10'000'000);
    EXPECT_LE(total_cs, run_cs);
    EXPECT_GE(total_cs, run_cs - 5);

    // The shot's time in the script, in hundredths.
    const std::size_t shot = script.find(" shot paused");
    const long shot_ms = std::stol(script.substr(script.rfind('\n', shot) + 1));
    std::vector<std::uint32_t> shown, expected;
    ASSERT_TRUE(gif_picture_at(gif, shot_ms / 10, shown));
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::read_png(game.file("paused.png"), w, h, expected));
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "the paused match in the GIF differs from the shot";
}

// The first frame of a GIF: its width, its height and its colours, row by row.
bool first_frame(const std::string& path, int& w, int& h, std::vector<std::uint32_t>& rgb)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) return false;
    w = gif->SWidth;
    h = gif->SHeight;
    const SavedImage& im = gif->SavedImages[0];
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    rgb.assign(static_cast<std::size_t>(w * h), 0);
    for (int i = 0; i < w * h && i < im.ImageDesc.Width * im.ImageDesc.Height; ++i) {
        const GifColorType c = map->Colors[im.RasterBits[i]];
        rgb[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    DGifCloseFile(gif, &error);
    return true;
}

// A span of a replay as a GIF (RUCKON_GIF_SPAN): it lasts the span and begins with the picture
// shown at its start; in 4:3 the same picture with every fifth row twice.
TEST_F(ReplayTest, AGifOfASpanOfTheRunIn43)
{
    const std::string script = keys_match_script();
    ASSERT_EQ(record(script, runtime.file("made.trace")).code, 0);
    const std::size_t shot = script.find(" shot paused");
    const long shot_ms = std::stol(script.substr(script.rfind('\n', shot) + 1));
    // The match stands still, paused, from before the shot to after this span.
    const std::string span = std::to_string(shot_ms / 1000) + "." + [&] {
        char ms[8];
        std::snprintf(ms, sizeof ms, "%03ld", shot_ms % 1000);
        return std::string(ms);
    }() + "-" + std::to_string(shot_ms / 1000 + 3);
    auto gif_of = [&](const std::string& name, const std::string& aspect) {
        const std::string gif = runtime.file(name);
        const Outcome run = fronttest::run_program(RUCKON_PROGRAM, {"Rk97"}, game.path().string(),
                                                   "", runtime.path(),
                                                   {{"RUCKON_REPLAY", recording()},
                                                    {"RUCKON_SCRIPT", ""},
                                                    {"RUCKON_GIF", gif},
                                                    {"RUCKON_GIF_SPAN", span},
                                                    {"RUCKON_GIF_ASPECT", aspect}});
        EXPECT_EQ(run.code, 0) << run.err;
        return gif;
    };
    const std::string part = gif_of("part.gif", "square"), tall = gif_of("tall.gif", "4:3");
    const testing_support::RunResult id =
        testing_support::run_program({"/usr/bin/identify", "-format", "%T\n", part});
    ASSERT_EQ(id.code, 0) << id.err;
    long total_cs = 0;
    for (const std::string& d : fronttest::lines_of(id.out)) total_cs += std::stol(d);
    const long span_cs = (shot_ms / 1000 + 3) * 100 - shot_ms / 10;
    EXPECT_LE(std::labs(total_cs - span_cs), 1) << total_cs << " cs for a span of " << span_cs;

    int w = 0, h = 0, tw = 0, th = 0;
    std::vector<std::uint32_t> first, tall_first, paused;
    ASSERT_TRUE(first_frame(part, w, h, first));
    ASSERT_TRUE(testing_support::read_png(game.file("paused.png"), w, h, paused));
    EXPECT_TRUE(first == paused) << "the span's first picture is not the one shown at its start";
    ASSERT_TRUE(first_frame(tall, tw, th, tall_first));
    ASSERT_EQ(tw, 320);
    ASSERT_EQ(th, 240);
    for (int y = 0; y < 200; ++y)
        for (int copy = 0; copy < (y % 5 == 4 ? 2 : 1); ++copy)
            ASSERT_TRUE(std::equal(first.begin() + y * 320, first.begin() + (y + 1) * 320,
                                   tall_first.begin() + (y + y / 5 + copy) * 320))
                << "row " << y << " copy " << copy;
}

}  // namespace
#endif
