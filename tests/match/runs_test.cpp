// Whole matches on the headless host: ruckon-match with a script, read back through the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "match_state.h"
#include "rom_glyphs.h"
#include "script.h"

namespace {

using fixture::RunOptions;
using fixture::TraceLine;

// Checks finished matches from outside the program, by exit code, output, trace and shots. Where
// an event must hit a certain pass, a probe run comes first: its trace gives the pass times, and a
// second run with the same settings and clock plays the same match with the script placed by those
// times. Pass n sits at index n - 1 throughout, so an event sent after pass n shows at index n.
// The test of the trace's reals is the exception, as it calls write_trace_real in this process.
// The names here are values of the first setting, cpu.
enum Setting { demo = 2, one_player = 1, two_players = 0 };

// Callers join the results with + into longer scripts, so each has to be a complete line. The time
// is narrowed to int, which is ample for scripts of a minute.
std::string key(long long t, int code, bool down)
{
    testing_support::Script line;
    line.at(static_cast<int>(t));
    return (down ? line.key_down(code) : line.key_up(code)).text();
}

// A first run tells when the passes start; the same clock gives the same match again.
std::vector<double> starts_of(const std::string& name, const std::vector<int>& settings,
                              long long esc_ms, const std::string& clock = "12:00:00")
{
    RunOptions o;
    o.clock = clock;
    // Esc bounds the probe, so esc_ms must lie later than the last pass whose start the caller
    // wants to know.
    o.script = key(esc_ms, scancode::esc, true);
    return fixture::pass_start_ms(fixture::run_match(name, settings, o).passes());
}

TEST(Runs, ServeStandsStillFor101FramesAndMovesFromThe102nd)
{
    // In order: cpu, tan, skillsp, ks, levtim.
    const std::vector<int> settings = {demo, 1, 12, 7, 30};
    const auto starts = starts_of("serve-probe", settings, 5000);
    RunOptions o;
    // Sent in the wait after pass 120, Esc is read by pass 121, which becomes the last one.
    o.script = key(fixture::after_pass_ms(starts, 120), scancode::esc, true);
    const fixture::Run run = fixture::run_match("serve", settings, o);
    const auto passes = run.passes();
    ASSERT_EQ(passes.size(), 121u);
    for (std::size_t n = 1; n <= 101; ++n) {
        EXPECT_EQ(passes[n - 1].d("bx"), 157) << n;
        // bmm counts the passes since the serve began and stays at 100, so pass 101 still shows
        // 100.
        EXPECT_EQ(passes[n - 1].i("bmm"), std::min<long long>(static_cast<long long>(n), 100)) << n;
    }
    EXPECT_EQ(passes[98].d("bxx"), 0);
    // The speed appears in pass 100 but is not applied yet; bm turns 1 a pass later.
    EXPECT_EQ(std::fabs(passes[99].d("bxx")), 2 + 0.001);
    EXPECT_EQ(passes[99].i("bm"), 0);
    EXPECT_EQ(passes[100].i("bm"), 1);
    // A pass moves the ball by the speed the previous pass traced, so the first movement shows in
    // pass 102.
    EXPECT_EQ(passes[101].d("bx"), 157 + passes[100].d("bxx"));
    // Summed in two steps because the comparison is exact, and 2 + 0.002 could round differently.
    EXPECT_EQ(std::fabs(passes[100].d("bxx")), 2 + 0.001 + 0.001);
    // The serve comes from the row where one of the paddles starts, chosen by ran.
    const double side = passes[0].i("ran") == 0 ? 20 : 180;
    EXPECT_EQ(passes[0].d("by"), side);
    EXPECT_EQ(passes[120].i("ch"), scancode::esc);
    EXPECT_EQ(passes[120].i("terminat"), 1);
    // The pass before Esc must not be ending already, or the key would prove nothing.
    EXPECT_EQ(passes[119].i("endprog"), 0);
    EXPECT_EQ(run.trace.back().kind, "end");
    EXPECT_EQ(run.trace.back().i("terminat"), 1);
}

TEST(Runs, EscInTheFirstFrameEndsTheMatchAfterIt)
{
    RunOptions o;
    // The first pass starts at 384 ms, so at 100 ms the key is already waiting for it.
    o.script = key(100, scancode::esc, true);
    const fixture::Run run = fixture::run_match("esc-first", {one_player, 2, 13, 7, 60}, o);
    EXPECT_EQ(run.code, 0);
    // One match line, one pass and one end line.
    ASSERT_EQ(run.trace.size(), 3u);
    EXPECT_EQ(run.trace[0].kind, "match");
    EXPECT_EQ(run.trace[0].i("levtim"), 60);
    EXPECT_EQ(run.trace[1].i("n"), 1);
    EXPECT_EQ(run.trace[1].i("terminat"), 1);
    EXPECT_EQ(run.trace[2].i("sc1"), 0);
    EXPECT_EQ(run.trace[2].i("sc2"), 0);
    EXPECT_EQ(run.out, "sc1=0 sc2=0 terminat=1\n");
}

class Clock : public testing::TestWithParam<int> {};

// In the demo no serve is missed this early: every second is 70 passes, the level 70 more.
TEST_P(Clock, SecondsOf70PassesAndALevelOfOneMore)
{
    const int levtim = GetParam();
    // The clock shows levtim down to 0, and 0 lasts its 70 passes too: a levtim of 1 makes 140
    // passes.
    const long long level_passes = 70LL * (levtim + 1);
    RunOptions o;
    o.script = key(60000, scancode::esc, true);
    const fixture::Run run = fixture::run_match("clock", {demo, 1, 12, 7, levtim}, o);
    const auto passes = run.passes();
    // The checks below read the first pass of level 2, so the trace has to reach beyond level 1.
    ASSERT_GT(static_cast<long long>(passes.size()), level_passes + 1);
    for (long long n = 1; n <= level_passes; ++n) {
        const TraceLine& p = passes[static_cast<std::size_t>(n - 1)];
        // The last pass of a level already traces the next level: with a levtim of 1, pass 139
        // shows 1 and pass 140 shows 2.
        ASSERT_EQ(p.i("level"), n < level_passes ? 1 : 2) << n;
        if (n < level_passes) {
            // A miss would start the second again and shift each count after it.
            ASSERT_NE(p.i("bmm"), 0) << n;
            // Whole division: pass 69 still shows levtim, pass 70 shows one less.
            ASSERT_EQ(p.i("tim"), levtim - n / 70) << n;
            // hr is traced after it was stepped, so pass 1 shows 2, pass 69 shows 70 and pass 70
            // is back at 1.
            ASSERT_EQ(p.i("hr"), n % 70 + 1) << n;
        }
    }
    EXPECT_EQ(passes[static_cast<std::size_t>(level_passes - 2)].i("tim"), 0);
    const TraceLine& next = passes[static_cast<std::size_t>(level_passes)];
    EXPECT_EQ(next.i("level"), 2);
    EXPECT_EQ(next.i("tim"), levtim);
    // A new level serves again, so the serve count starts over.
    EXPECT_EQ(next.i("bmm"), 1);
}

INSTANTIATE_TEST_SUITE_P(Levtim, Clock, testing::Values(1, 2, 3));

// Two players who never move: the first serve is missed, scored, and the second starts again.
TEST(Runs, MissScoresItsPointsAndRestartsTheSecond)
{
    RunOptions o;
    // Level 1 lasts at least 31 x 70 = 2170 passes, about 31 s, so Esc comes before any change of
    // level can disturb the counts.
    o.script = key(30000, scancode::esc, true);
    const fixture::Run run = fixture::run_match("miss", {two_players, 2, 13, 7, 30}, o);
    const auto passes = run.passes();
    std::size_t misses = 0;
    // Starts at 1 because a miss is compared with the pass before it, and stops early enough that
    // passes[i + 70] exists. The next serve is held for 100 passes, so no second miss falls into
    // that window.
    for (std::size_t i = 1; i + 71 < passes.size(); ++i) {
        const TraceLine& before = passes[i - 1];
        const TraceLine& p = passes[i];
        if (p.i("bmm") != 0) continue;
        ++misses;
        // The direction comes from the pass before, as the miss pass belongs to the new serve
        // already.
        const bool left = before.d("bxx") < 0;
        // The speed grows by 0.001 away from zero in the miss pass too, before the points are
        // worked out, so the last traced speed needs one more step.
        const double bxx = before.d("bxx") + (left ? -0.001 : 0.001);
        // Likewise the row is one step further on than the last traced one, and it is cut to a
        // whole number before the distance is taken.
        const auto rby = static_cast<integer>(before.d("by") + before.d("byy"));
        const auto row = static_cast<integer>(left ? p.i("p1y") : p.i("p2y"));
        // The rule itself, not the game's function: (|bxx| - 1) x |rby - row| x 100, cut.
        const auto points =
            static_cast<long long>(std::trunc((std::fabs(bxx) - 1) * std::abs(rby - row) * 100));
        // A ball missed on the left scores for sc2, one on the right for sc1. At a speed of 2.25
        // and 30 rows off, that is 1.25 x 30 x 100 = 3750 points.
        EXPECT_EQ(p.i(left ? "sc2" : "sc1") - before.i(left ? "sc2" : "sc1"), points);
        EXPECT_EQ(p.i(left ? "sc1" : "sc2"), before.i(left ? "sc1" : "sc2"));
        EXPECT_EQ(p.i("hr"), 1);
        EXPECT_EQ(p.i("m1y"), 100);
        EXPECT_EQ(p.i("m2y"), 100);
        // The second starts anew at the miss: the clock holds for the 69 passes after it and drops
        // on the 70th.
        for (std::size_t k = 1; k < 70; ++k)
            ASSERT_EQ(passes[i + k].i("tim"), p.i("tim")) << i << "+" << k;
        EXPECT_EQ(passes[i + 70].i("tim"), p.i("tim") - 1);
    }
    // Without this the test would pass on a trace with no miss at all.
    EXPECT_GE(misses, 3u);
}

TEST(Runs, OnePlayerBehindAfterLevelOneLoses)
{
    const std::vector<int> settings = {one_player, 2, 12, 7, 3};
    // At this time of day the player, who never moves, is behind when level 1 ends.
    const std::string clock = "12:00:01";
    const auto starts = starts_of("lose-probe", settings, 60000, clock);
    RunOptions o;
    o.clock = clock;
    // There is no Esc in this run, so the match has to end by itself.
    const fixture::Run probe = fixture::run_match("lose-count", settings, o);
    const auto passes = probe.passes();
    ASSERT_FALSE(passes.empty());
    const TraceLine& last = passes.back();
    EXPECT_EQ(last.i("gameover"), 1);
    EXPECT_EQ(last.i("endprog"), 1);
    EXPECT_EQ(last.i("level"), 1);
    // The clock steps below 0 in the pass that closes the level, and the level is not raised when
    // the game is lost.
    EXPECT_EQ(last.i("tim"), -1);
    EXPECT_LT(last.i("sc1"), last.i("sc2"));
    EXPECT_EQ(probe.trace.back().i("sc2"), last.i("sc2"));

    // During the banner the clock still shows 000.
    o.script =
        std::to_string(static_cast<long long>(starts[passes.size() - 1]) + 1000) + " shot banner\n";
    // The shot is taken 1000 ms after the last pass starts, inside the 2000 ms the banner stays
    // up.
    const fixture::Run shot = fixture::run_match("lose-shot", settings, o);
    const std::vector<int> screen = fixture::read_shot(shot.dir + "/banner.png");
    for (int d = 0; d < 3; ++d)
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y) {
                // A dot is two pixels wide and high, and its top left one is sampled. Digits are
                // 16 columns apart, at 32, 48 and 64. Clear dots are compared as well, so
                // leftovers of an older digit would show.
                const bool set = rom_glyphs::dot('0', x, y);
                EXPECT_EQ(screen[(4 + 2 * y) * 320 + 32 + 16 * d + 2 * x] == 244, set);
            }
    int dots = 0, glyph_dots = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 72; ++x) {
            // The banner's dots start at column 90, row 94, and nine characters of 8 columns make
            // 72. The totals are compared, not the single places.
            dots += screen[(94 + 2 * y) * 320 + 90 + 2 * x] == 255;
            glyph_dots += rom_glyphs::dot(static_cast<unsigned char>("GAME OVER"[x / 8]), x % 8, y);
        }
    EXPECT_EQ(dots, glyph_dots);
    EXPECT_GT(dots, 0);
}

TEST(Runs, EqualScoresCarryTheOnePlayerThroughTenLevelsToTheWin)
{
    // With a levtim of 0 a level is 70 passes, shorter than the 100 a serve is held, so nobody can
    // miss and the score stays 0 to 0.
    const fixture::Run run = fixture::run_match("ten", {one_player, 2, 12, 7, 0}, {});
    const auto passes = run.passes();
    ASSERT_EQ(passes.size(), 700u);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const long long level = static_cast<long long>(i / 70) + 1;
        // Index 69 closes level 1 and shows 2 already. Index 699 closes the tenth level, which has
        // no successor, and stays at 10.
        ASSERT_EQ(passes[i].i("level"), i % 70 == 69 && level < 10 ? level + 1 : level) << i;
    }
    EXPECT_EQ(passes.back().i("win"), 1);
    EXPECT_EQ(passes.back().i("sc1"), 0);
    // A match that is won ends without Esc, so terminat is 0.
    EXPECT_EQ(run.out, "sc1=0 sc2=0 terminat=0\n");
}

}  // namespace

namespace {

int banner_dots(const std::vector<int>& screen)
{
    int dots = 0;
    // The area the GAME OVER banner also uses: 94 + 2 x 6 = 106 and 90 + 2 x 71 = 232 are its last
    // dots.
    for (int y = 94; y <= 106; ++y)
        for (int x = 90; x <= 232; ++x) dots += screen[y * 320 + x] == 255;
    return dots;
}

// P is pressed after pass 150, let go, pressed and let go again; the pass after the pause
// comes only then, and the field is back.
TEST(Pause, NeedsPReleasedPressedAndReleased)
{
    const std::vector<int> settings = {demo, 1, 12, 7, 30};
    const auto starts = starts_of("pause-probe", settings, 20000);
    const long long t = fixture::after_pass_ms(starts, 150);
    RunOptions o;
    // P goes down at t and up at t + 1000, then down at t + 2000 and up at t + 2500, which ends
    // the pause. Each shot falls between two of these steps or just after the last.
    o.script = key(t, scancode::p, true) + std::to_string(t + 500) + " shot held\n" +
               key(t + 1000, scancode::p, false) + key(t + 2000, scancode::p, true) +
               std::to_string(t + 2200) + " shot again\n" + key(t + 2500, scancode::p, false) +
               std::to_string(t + 2600) + " shot after\n" + key(t + 3500, scancode::esc, true);
    const fixture::Run run = fixture::run_match("pause", settings, o);
    const auto passes = run.passes();
    ASSERT_GT(passes.size(), 151u);
    EXPECT_EQ(passes[150].i("ch"), scancode::p);
    // The next pass reads the break code of the second release, which shows that no pass was
    // played in between.
    EXPECT_EQ(passes[151].i("ch"), scancode::released(scancode::p));
    // About 1000 ms of play between the end of the pause and Esc: 70 passes, give or take one.
    EXPECT_NEAR(static_cast<double>(passes.size()) - 151, 1000 / 14.268, 1.5);
    const std::vector<int> held = fixture::read_shot(run.dir + "/held.png");
    const std::vector<int> again = fixture::read_shot(run.dir + "/again.png");
    const std::vector<int> after = fixture::read_shot(run.dir + "/after.png");
    EXPECT_GT(banner_dots(held), 0);
    // After P was let go and pressed again, the banner must still stand unchanged.
    EXPECT_EQ(banner_dots(again), banner_dots(held));
    EXPECT_EQ(banner_dots(after), 0);
    for (int y = 50; y <= 150; ++y)
        for (int x = 100; x <= 220; ++x)
            if (held[y * 320 + x] != 255) {
                // Between the banner's dots the message box of the picture has to show, not the
                // field.
                ASSERT_TRUE(held[y * 320 + x] == fixture::message ||
                            held[y * 320 + x] == fixture::message_dot);
            }
}

// Misses score first; Esc while paused ends the match, and its scores stand.
TEST(Pause, EscKeepsTheScores)
{
    RunOptions o;
    // P is down for 100 ms and then let go, so Esc arrives while the pause waits for the second
    // press.
    o.script = key(20000, scancode::p, true) + key(20100, scancode::p, false) +
               key(20500, scancode::esc, true);
    const fixture::Run run = fixture::run_match("pause-esc", {two_players, 2, 13, 7, 60}, o);
    const auto passes = run.passes();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back().i("ch"), scancode::p);
    EXPECT_EQ(passes.back().i("endprog"), 1);
    // Ending from the pause sets endprog but not terminat, unlike Esc during play, where terminat
    // is 1.
    EXPECT_EQ(passes.back().i("terminat"), 0);
    // Scores of 0 would not show whether they were kept.
    EXPECT_GT(passes.back().i("sc1") + passes.back().i("sc2"), 0);
    EXPECT_EQ(run.trace.back().i("sc1"), passes.back().i("sc1"));
    EXPECT_EQ(run.trace.back().i("terminat"), 0);
}

// Esc counts only while the pause waits for P to be pressed again: pressed while P is still
// held, or before P is let go the second time, it changes nothing.
TEST(Pause, EscWhileAWaitForPsReleaseIsIgnored)
{
    const std::vector<int> settings = {demo, 1, 12, 7, 30};
    const auto starts = starts_of("pause-held-probe", settings, 20000);
    const long long t = fixture::after_pass_ms(starts, 100);
    RunOptions o;
    // The first Esc falls between P's press at t and its release at t + 400, the second between t
    // + 1000 and t + 1300. The third, 1000 ms after the pause has ended, is an ordinary Esc in
    // play.
    o.script = key(t, scancode::p, true) + key(t + 200, scancode::esc, true) +
               key(t + 300, scancode::esc, false) + key(t + 400, scancode::p, false) +
               key(t + 1000, scancode::p, true) + key(t + 1100, scancode::esc, true) +
               key(t + 1200, scancode::esc, false) + key(t + 1300, scancode::p, false) +
               key(t + 2300, scancode::esc, true);
    const fixture::Run run = fixture::run_match("pause-held", settings, o);
    const auto passes = run.passes();
    ASSERT_GT(passes.size(), 101u);
    EXPECT_EQ(passes[100].i("ch"), scancode::p);
    EXPECT_EQ(passes[100].i("endprog"), 0);
    // Had either early Esc counted, the match would have ended without these 70 or so passes.
    EXPECT_NEAR(static_cast<double>(passes.size()) - 101, 1000 / 14.268, 1.5);
    EXPECT_EQ(passes.back().i("ch"), scancode::esc);
    EXPECT_EQ(passes.back().i("terminat"), 1);
}

struct MouseCase {
    const char* name;
    int cpu, tan;
    const char* target;  // the target the mouse sets, or "" for none
};

void PrintTo(const MouseCase& c, std::ostream* os)
{
    *os << c.name;
}

class Mouse : public testing::TestWithParam<MouseCase> {};

TEST_P(Mouse, RowGoesToThePaddleItSteers)
{
    const MouseCase& c = GetParam();
    const std::vector<int> settings = {c.cpu, c.tan, 13, 7, 30};
    const auto starts = starts_of(std::string("mouse-probe-") + c.name, settings, 3000);
    RunOptions o;
    // The script gives column, then row: row 150 arrives in the wait after pass 10 and is read by
    // pass 11.
    o.script = std::to_string(fixture::after_pass_ms(starts, 10)) + " mouse 100 150\n" +
               key(2500, scancode::esc, true);
    const fixture::Run run = fixture::run_match(std::string("mouse-") + c.name, settings, o);
    const auto passes = run.passes();
    ASSERT_GT(passes.size(), 11u);
    if (*c.target) {
        // The mouse starts on row 100, so the move to 150 is a visible change, and the target
        // follows in the same pass.
        EXPECT_EQ(passes[9].i("mouse"), 100);
        EXPECT_EQ(passes[10].i("mouse"), 150);
        EXPECT_EQ(passes[10].i(c.target), 150);
    } else {
        // The mouse field stays at -1 where the mouse steers no paddle.
        for (const TraceLine& p : passes) ASSERT_EQ(p.i("mouse"), -1);
    }
}

// With tan 2 the mouse belongs to player 1, with tan 1 to player 2. If the computer plays that
// paddle, nobody uses the mouse.
INSTANTIATE_TEST_SUITE_P(Modes, Mouse,
                         testing::Values(MouseCase{"player1", two_players, 2, "m1y"},
                                         MouseCase{"player2", two_players, 1, "m2y"},
                                         MouseCase{"against_computer", one_player, 2, "m1y"},
                                         MouseCase{"keys_against_computer", one_player, 1, ""},
                                         MouseCase{"demo", demo, 2, ""}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A trace that cannot be opened or written whole ends the game with one line naming it and
// code 2: no result line, as the match did not end as played.
TEST(Trace, FileThatCannotBeWrittenEndsTheGameWithOneLine)
{
    // The first path fails when it is opened; /dev/full opens but refuses the data, so the error
    // appears at a write.
    for (const char* path : {"/nonexistent-folder/trace.txt", "/dev/full"}) {
        RunOptions o;
        o.trace_path = path;
        o.script = key(3000, scancode::esc, true);
        const fixture::Run run = fixture::run_match("trace-bad", {demo, 1, 12, 7, 30}, o);
        EXPECT_EQ(run.code, 2) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << path << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(path) + ": cannot write the trace"), std::string::npos)
            << path << ": " << run.err;
    }
}

// The trace is written in blocks behind the match: a program that ends in the middle of one (here
// at its time limit, after some 2000 passes and several blocks) still leaves every pass it
// played, whole and in order, as the same match played on further shows.
TEST(Trace, ProgramEndedDuringAMatchLeavesEveryPass)
{
    // A levtim of 120 keeps level 1 going for about two minutes, so the time limit is what ends
    // both runs.
    const std::vector<int> settings = {demo, 1, 12, 7, 120};
    RunOptions o;
    o.env = {{"RUCKON_TIMEOUT", "60"}};
    // The longer run is the reference: both play the same match, so the shorter one must be its
    // beginning.
    const auto whole = fixture::run_match("trace-whole", settings, o).passes();
    o.env = {{"RUCKON_TIMEOUT", "30"}};
    const fixture::Run cut = fixture::run_match("trace-cut", settings, o);
    // 124 tells an end by the time limit from a normal one, which gives 0.
    EXPECT_EQ(cut.code, 124) << cut.err;
    const auto passes = cut.passes();
    const std::vector<double> starts = fixture::pass_start_ms(whole);
    // Every pass that started half a second before the limit had written its line.
    const auto surely = static_cast<std::size_t>(
        std::count_if(starts.begin(), starts.end(), [](double t) { return t + 500 < 30'000; }));
    const auto started = static_cast<std::size_t>(
        std::count_if(starts.begin(), starts.end(), [](double t) { return t < 30'000; }));
    // Guards the comparison against a reference that is too short to fill several blocks.
    ASSERT_GT(surely, 1500u);
    EXPECT_GE(passes.size(), surely);
    // A pass that had not started by the limit cannot have left a line.
    EXPECT_LE(passes.size(), started);
    for (std::size_t i = 0; i < passes.size() && i < whole.size(); ++i)
        ASSERT_EQ(passes[i].fields, whole[i].fields) << "pass " << i + 1;
    std::ifstream file(cut.dir + "/trace.txt", std::ios::binary);
    ASSERT_TRUE(file.seekg(-1, std::ios::end));
    // The file must not stop in the middle of a line.
    EXPECT_EQ(file.get(), '\n');
}

TEST(Trace, AppendsEachMatchToTheFile)
{
    RunOptions o;
    o.script = key(1000, scancode::esc, true);
    const fixture::Run first = fixture::run_match("trace-append", {demo, 1, 12, 7, 30}, o);
    // The first run's folder lives as long as first does, so its trace is still there for the
    // second run to add to.
    o.trace_path = first.dir + "/trace.txt";
    const fixture::Run second = fixture::run_match("trace-append2", {one_player, 2, 16, 9, 90}, o);
    ASSERT_GE(second.trace.size(), 4u);
    // Both matches get Esc at 1000 ms, before any miss or new level can add a wait, so they have
    // equally many lines.
    EXPECT_EQ(second.trace.size(), 2 * first.trace.size());
    EXPECT_EQ(second.trace[first.trace.size()].kind, "match");
    EXPECT_EQ(second.trace[first.trace.size()].i("skillsp"), 16);
    EXPECT_EQ(second.trace[first.trace.size()].i("ks"), 9);
}

// The trace's reals are exact: every double comes out as printf's %.17g writes it, over the
// values a match makes, random bit patterns, values next to powers of ten and ties.
TEST(Trace, RealsAreWrittenAsPrintfWritesThem)
{
    // Besides zeros, limits and infinities these sit where %.17g changes its form: 1e-4 and 1e16
    // are written out, 9.9999999999999991e-05 and 1e17 take an exponent.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  157,
                                  20.25,
                                  -0.58333333333333337,
                                  1e-4,
                                  9.9999999999999991e-05,
                                  1e16,
                                  1e17,
                                  99999999999999999.0,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // The seed is fixed, so a failing value turns up again in the next run.
    std::mt19937_64 random(97);
    for (int i = 0; i < 300'000; ++i) {
        // Any bit pattern may come up, including subnormals and NaNs of either sign.
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(std::uniform_real_distribution<double>(-320, 320)(random));
        values.push_back(std::uniform_real_distribution<double>(-1e-3, 1e-3)(random));
    }
    for (int k = -6; k <= 18; ++k) {
        // Next to a power of ten the rounding can carry through all the digits and change the
        // exponent.
        const double p = std::pow(10.0, k);
        double below = p, above = p;
        for (int step = 0; step < 40; ++step) {
            values.push_back(below = std::nextafter(below, 0.0));
            values.push_back(above = std::nextafter(above, 1e300));
        }
    }
    // Dyadic values whose 18th digit is a 5 followed by nothing: exact ties at 17 digits.
    for (int n = 1; n <= 70; ++n)
        for (int odd = 1; odd < 200; odd += 2) values.push_back(std::ldexp(odd, -n));
    // Sums as a match makes them: a speed stepped by 0.001, a position moved by it.
    double bxx = 2, bx = 157;
    // The speed is stepped before the position, so the first value is 157 + 2.001 = 159.001.
    for (int i = 0; i < 20'000; ++i) values.push_back(bx += (bxx += 0.001));

    // The tie 1/2^25 is exactly 2.98023223876953125e-08, 18 digits; rounded to even, its 17 digits
    // end in 12, not 13.
    for (double v : values) {
        char expected[64], got[64];
        std::snprintf(expected, sizeof expected, "%.17g", v);
        *write_trace_real(got, got + sizeof got, v) = '\0';
        // write_trace_real returns the end of its text without closing it, hence the terminator
        // set above. On failure the value is shown in hexadecimal, which loses no bits.
        ASSERT_STREQ(got, expected) << std::hexfloat << v;
    }
}

struct FailureCase {
    const char* name;
    // Either may be empty: then no picture is removed, or the heap keeps its default size.
    std::string missing, heap;
    int code;
    std::string out;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, EndTheProgramAsTheKitDoes)
{
    const FailureCase& c = GetParam();
    RunOptions o;
    o.missing = c.missing;
    if (!c.heap.empty()) o.env.push_back({"RUCKON_HEAP", c.heap});
    // Stops the one case that gets as far as playing.
    o.script = key(1000, scancode::esc, true);
    const fixture::Run run =
        fixture::run_match(std::string("fail-") + c.name, {demo, 1, 12, 7, 30}, o);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, c.out);
}

// A missing picture ends the program with code 0 and a message, so the code alone would not tell
// it from a finished match. The two heap sizes are one apart and pin the exact need: 79759 fails
// and 79760 plays to the end.
INSTANTIATE_TEST_SUITE_P(
    Bad, Failures,
    testing::Values(FailureCase{"no_sprites", "sprites.qbm", "", 0, "SPRITES.QBM not found\n"},
                    FailureCase{"no_field", "ruckon.qbm", "", 0, "RUCKON.QBM not found\n"},
                    FailureCase{"heap_one_short", "", "79759", 203, "Runtime error 203\n"},
                    FailureCase{"heap_just_enough", "", "79760", 0, "sc1=0 sc2=0 terminat=1\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
