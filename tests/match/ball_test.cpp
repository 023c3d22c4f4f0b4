// The ball: returns at the catch-zone edges, the edges, the speed-up, walls by colour, misses.
#include <cmath>

#include "fixture.h"
#include "procedures.h"

namespace {

struct CatchCase {
    const char* name;
    double bx, bxx, by;  // before the frame's motion
    bool returned;
    double bx_after, byy_after;
};

void PrintTo(const CatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class Catch : public Procedures, public testing::WithParamInterface<CatchCase> {};

TEST_P(Catch, ReturnsOnlyInsideTheZone)
{
    const CatchCase& c = GetParam();
    m.p1y = 100;
    m.p2y = 100;
    m.bm = 1;
    m.bmm = 100;
    m.bx = c.bx;
    m.bxx = c.bxx;
    m.by = c.by;
    m.byy = 0;
    m.doball();
    EXPECT_EQ(m.bx, c.bx_after);
    if (c.returned) {
        EXPECT_EQ(m.byy, c.byy_after);
        EXPECT_EQ(std::signbit(m.bxx), !std::signbit(c.bxx));
        EXPECT_EQ(std::fabs(m.bxx), std::fabs(c.bxx) + 0.001);
    } else {
        EXPECT_EQ(m.byy, 0);
        EXPECT_EQ(std::signbit(m.bxx), std::signbit(c.bxx));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Catch,
    testing::Values(CatchCase{"p1_lower_edge", 12.5, -2, 123, true, 11, 2.3},
                    CatchCase{"p1_below_zone", 12.5, -2, 123.5, false, 10.5, 0},
                    CatchCase{"p1_upper_edge", 12.5, -2, 77, true, 11, -2.3},
                    CatchCase{"p1_above_zone", 12.5, -2, 76.5, false, 10.5, 0},
                    CatchCase{"p1_behind_the_line", 7, -2, 100, true, 11, 0},
                    CatchCase{"p2_lower_edge", 299.5, 2, 123, true, 301, 2.3},
                    CatchCase{"p2_below_zone", 299.5, 2, 123.5, false, 301.5, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Procedures, TopAndBottomTurnTheBallWithItsSpeed)
{
    m.bm = 1;
    m.bmm = 100;
    m.bx = 157;
    m.bxx = 2;
    m.by = 3.0;
    m.byy = -0.6;
    m.doball();
    EXPECT_EQ(m.by, 3);
    EXPECT_EQ(m.byy, 0.6);
    m.by = 195.5;
    m.byy = 0.7;
    m.doball();
    EXPECT_EQ(m.by, 196);
    EXPECT_EQ(m.byy, -0.7);
}

TEST_F(Procedures, SpeedReachesFourTwoThousandFramesAfterTheServe)
{
    m.getready();
    for (int i = 0; i < 100; ++i) m.doball();
    ASSERT_EQ(std::fabs(m.bxx), 2 + 0.001);
    auto rally = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            m.bx = 157;
            m.by = 100;
            m.doball();
        }
    };
    rally(1999);
    EXPECT_LT(std::fabs(m.bxx), 4);
    rally(1);
    EXPECT_EQ(std::fabs(m.bxx), 4);
    rally(500);
    EXPECT_EQ(std::fabs(m.bxx), 4);
}

struct WallCase {
    const char* name;
    std::vector<std::pair<int, int>> probes240, probes241;  // offsets from (rbx, rby)
    bool turns_down_up, turns_across;
};

void PrintTo(const WallCase& c, std::ostream* os)
{
    *os << c.name;
}

class Walls : public Procedures, public testing::WithParamInterface<WallCase> {};

TEST_P(Walls, TurnByColour)
{
    const WallCase& c = GetParam();
    fill_screen(fixture::field);
    m.rbx = 150;
    m.rby = 100;
    for (auto [dx, dy] : c.probes240)
        Put_Pixel(static_cast<integer>(150 + dx), static_cast<integer>(100 + dy), 240);
    for (auto [dx, dy] : c.probes241)
        Put_Pixel(static_cast<integer>(150 + dx), static_cast<integer>(100 + dy), 241);
    m.bxx = 2.5;
    m.byy = 1.5;
    m.checkwall();
    EXPECT_EQ(m.byy, c.turns_down_up ? -1.5 : 1.5);
    EXPECT_EQ(m.bxx, c.turns_across ? -2.5 : 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Walls,
    testing::Values(
        WallCase{"none", {}, {}, false, false},
        WallCase{"horizontal_at_top", {{2, -3}}, {}, true, false},
        WallCase{"vertical_at_right", {}, {{6, 0}}, false, true},
        WallCase{"both_in_one_frame", {{3, -3}}, {{0, 0}}, true, true},
        WallCase{"many_probes_turn_once", {{2, -3}, {3, -3}, {4, 3}}, {{1, 1}, {5, 2}}, true, true},
        WallCase{"outside_the_probes", {{3, 0}, {0, -3}}, {{7, 0}, {6, 3}}, false, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Procedures, EndOfAHorizontalWallStruckFromTheSideTurnsTheBallUpOrDown)
{
    fill_screen(fixture::field);
    m.level = 2;
    m.drawlevel();
    m.bx = 94;  // the probe at (6, 0) is the wall's first pixel, (100, 100)
    m.by = 100;
    m.rbx = 80;
    m.rby = 100;
    m.bxx = 2.5;
    m.byy = 0.5;
    m.showball();
    EXPECT_EQ(m.bxx, 2.5);
    EXPECT_EQ(m.byy, -0.5);
}

// The erase and the probes of a ball half off the left edge stay on the screen and in bg.
TEST_F(Procedures, BallOffTheLeftEdgeIsClipped)
{
    m.fadeupanddown();
    m.rbx = -2;
    m.rby = 100;
    m.bx = -2;
    m.by = 3;
    m.showball();
    m.showball();
    EXPECT_EQ(pixel(0, 2), fixture::ball);
    EXPECT_EQ(pixel(319, 1), fixture::field);
    m.delball();
    EXPECT_EQ(pixel(0, 2), fixture::field);
    EXPECT_EQ(pixel(2, 0), fixture::field);
}

struct PointsCase {
    double bxx;
    integer rby, row;
    longint points;
};

// (|bxx| - 1) x |rby - row| x 100, worked out by hand and cut toward zero: the fractions at
// and above one half are where rounding would give one point more.
TEST(MissPoints, GrowWithSpeedAndDistance)
{
    const PointsCase cases[] = {
        {-3, 120, 100, 4000},        // 2 x 20 x 100
        {3, 80, 100, 4000},          // the same distance above the paddle
        {-4, 130, 100, 9000},        // 3 x 30 x 100
        {4, 70, 100, 9000},          // the same, above
        {-2.5, 100, 100, 0},         // level with the paddle's middle
        {2, 150, 100, 5000},         // the slowest ball in flight: 1 x 50 x 100
        {4, 0, 199, 59700},          // the farthest: 3 x 199 x 100
        {-2.0015, 101, 100, 100},    // 100.15
        {2.125, 101, 100, 112},      // 112.5 exactly
        {-2.125, 97, 100, 337},      // 337.5 exactly
        {-2.0075, 101, 100, 100},    // 100.75
        {3.0078125, 103, 100, 602},  // 2.0078125 x 3 x 100 = 602.34375
        {2.00999, 101, 100, 100},    // 100.999
        {3.999, 1, 0, 299},          // 299.9
    };
    for (const PointsCase& c : cases)
        EXPECT_EQ(miss_points(c.bxx, c.rby, c.row), c.points) << c.bxx << " " << c.rby;
}

TEST_F(Procedures, MissScoresForTheOtherSideAndServesAgain)
{
    m.fadeupanddown();
    m.bx = 1;
    m.bxx = -3;
    m.by = 120.5;
    m.rbx = 1;
    m.rby = 120;
    m.p1y = 100;
    m.bm = 1;
    m.checkmiss();
    EXPECT_EQ(m.sc2, 4000);
    EXPECT_EQ(m.sc1, 0);
    EXPECT_EQ(m.bx, 157);
    EXPECT_EQ(m.bm, 0);
    EXPECT_EQ(m.hr, 1);
    m.bx = 310;
    m.bxx = 4;
    m.rby = 150;
    m.p2y = 180;
    m.checkmiss();
    EXPECT_EQ(m.sc1, 9000);
    EXPECT_EQ(m.sc2, 4000);
}

}  // namespace

// Matches started a moment apart must not serve alike: over 200 neighbouring hundredths of a
// second, the first draw comes out 1 about half the time.
TEST(Coin, NeighbouringSeedsGiveUnrelatedFirstDraws)
{
    for (std::uint32_t start : {0u, 4'320'000u, 8'639'800u}) {
        int ones = 0;
        for (std::uint32_t s = start; s < start + 200; ++s) {
            Coin coin;
            coin.seed(s);
            ones += coin.draw();
        }
        EXPECT_GT(ones, 70) << start;
        EXPECT_LT(ones, 130) << start;
    }
}
