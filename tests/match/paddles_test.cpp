// The paddles: closing on the target, the mouse, the keys and their clamps, the computer.
#include "fixture.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "procedures.h"

namespace {

struct MotionCase {
    const char* name;
    integer cpu, tan, skillsp;
    int paddle;
    // From row 20 toward 180, or from 180 toward 20, the distance is 160. A human's paddle covers
    // a fortieth of it, 4 rows; the computer's covers 1/skillsp, so 10 rows at 16 and 13.33 at 12.
    double first_row;  // after one frame from the start row toward the far end
};

void PrintTo(const MotionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Motion : public Procedures, public testing::WithParamInterface<MotionCase> {};

TEST_P(Motion, FirstFrameClosesAFractionOfTheDistance)
{
    const MotionCase& c = GetParam();
    m.cpu = c.cpu;
    m.tan = c.tan;
    m.skillsp = c.skillsp;
    m.m1y = 180;
    m.m2y = 20;
    if (c.paddle == 1) {
        m.showpaddle1();
        EXPECT_EQ(m.p1yy, c.first_row);
        // The exact position is kept in p1yy, and p1y is that value cut to a whole row: 33.33
        // gives 33.
        EXPECT_EQ(m.p1y, static_cast<integer>(c.first_row));
    } else {
        m.showpaddle2();
        EXPECT_EQ(m.p2yy, c.first_row);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, Motion,
    testing::Values(MotionCase{"human_paddle1", 0, 1, 12, 1, 24.0},
                    MotionCase{"demo_paddle1_hard", 2, 1, 12, 1, 20 + 160.0 / 12},
                    MotionCase{"human_paddle2", 0, 2, 12, 2, 176.0},
                    MotionCase{"computer_paddle2_easy", 1, 2, 16, 2, 170.0},
                    MotionCase{"computer_paddle2_hard", 1, 2, 12, 2, 180 - 160.0 / 12}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Procedures, FirstEraseOfAPaddleStaysOnTheScreen)
{
    m.fadeupanddown();
    // A paddle centred on row 0 would reach up to row -20, so its erase has to be clipped before
    // the new one is drawn on rows 0 to 39.
    m.o1y = 0;
    m.p1y = 20;
    m.showp1();
    for (int y = 0; y < 40; ++y) EXPECT_EQ(pixel(5, y), fixture::paddle1) << y;
    EXPECT_EQ(pixel(5, 40), fixture::field);
}

TEST_F(Procedures, PaddleAtItsTargetKeepsLastFramesSpeed)
{
    m.cpu = 0;
    m.tan = 1;
    m.p1y = 100;
    m.p1yy = 100.5;
    m.p1s = 2;
    // The distance is taken from the whole row p1y, not from p1yy, so it is 0 here although p1yy
    // is 100.5. The old speed of 2 is applied again and p1y becomes 102, from which the next two
    // steps measure 3 and 4 rows.
    m.m1y = 100;
    m.showpaddle1();
    EXPECT_EQ(m.p1yy, 102.5);
    EXPECT_EQ(m.p1s, 2);
    m.m1y = 105;  // 3/40 is below 0.1: applied once, then dropped
    m.showpaddle1();
    EXPECT_EQ(m.p1yy, 102.5 + 3.0 / 40);
    EXPECT_EQ(m.p1s, 0);
    m.m1y = 106;  // 4/40 is a tenth, not below it: kept
    m.showpaddle1();
    EXPECT_EQ(m.p1yy, 102.5 + 3.0 / 40 + 0.1);
    EXPECT_EQ(m.p1s, 0.1);
}

TEST_F(Procedures, MouseAtTheEdgesSettlesThePaddleAtItsLimits)
{
    m.cpu = 1;
    m.tan = 2;
    for (integer row : {integer(199), integer(0)}) {
        Set_Mouse(320, row);
        for (int i = 0; i < 400; ++i) m.showpaddle1();
        EXPECT_EQ(m.m1y, row);
        // The target follows the mouse to the edge, but the 40-row paddle stops with its middle at
        // 20 or 180, where it still fits on the screen.
        EXPECT_EQ(m.p1y, row == 0 ? 20 : 180);
    }
}

class Keys : public Procedures {
protected:
    // The paddles move before the key is read, so a target changed in one frame is first followed
    // in the next. The expected rows in the tests below depend on this order.
    void hold(byte code, int frames)
    {
        host::key_down(code);
        for (int i = 0; i < frames; ++i) {
            m.showpaddle1();
            m.showpaddle2();
            m.get_key();
            m.check_vals();
        }
        host::key_up(code);
        m.get_key();  // the next frame reads the break code, which stays until it is read
    }
};

TEST_F(Keys, DownArrowPushesTheTargetToTheBottomAndStopsThere)
{
    m.cpu = 1;
    m.tan = 1;
    m.ks = 9;
    m.m1y = 100;
    // With the ball moving away from paddle two, the computer leaves its target alone.
    m.bxx = -2;
    hold(scancode::down, 40);
    EXPECT_EQ(m.m1y, 199);
    for (int i = 0; i < 300; ++i) m.showpaddle1();
    EXPECT_EQ(m.p1y, 180);
    hold(scancode::up, 2);
    // 199 - 2 x 9 = 181 is still past the paddle's limit of 180, so the paddle stays. One more
    // step gives 172, and only then does it move.
    EXPECT_EQ(m.m1y, 181);
    m.showpaddle1();
    EXPECT_EQ(m.p1y, 180);
    hold(scancode::up, 1);
    EXPECT_EQ(m.m1y, 172);
    m.showpaddle1();
    EXPECT_LT(m.p1y, 180);
}

TEST_F(Keys, UpArrowClampsAtRowZero)
{
    m.cpu = 0;
    m.tan = 1;
    m.ks = 7;
    m.m1y = 10;
    // The target goes 10, 3, then -4, which is put back to 0.
    hold(scancode::up, 3);
    EXPECT_EQ(m.m1y, 0);
}

// A target of exactly 200 is already off the field: it comes back as 199.
TEST_F(Keys, TargetReachingRow200ComesBackTo199)
{
    m.cpu = 0;
    m.tan = 1;
    m.ks = 7;
    // 192 + 7 = 199 is kept as it is, while 193 + 7 = 200 below is the first value to be put back.
    m.m1y = 192;
    hold(scancode::down, 1);
    EXPECT_EQ(m.m1y, 199);
    m.m1y = 193;
    hold(scancode::down, 1);
    EXPECT_EQ(m.m1y, 199);
}

TEST_F(Keys, PaddleTwoOnTheKeysHasItsTargetPutBackAtTheLimit)
{
    m.cpu = 0;
    m.tan = 2;
    m.ks = 8;
    m.m2y = 170;
    Set_Mouse(320, 100);
    hold(scancode::down, 1);
    EXPECT_EQ(m.m2y, 178);
    // The paddle reaches its limit on the way down; from then on each frame puts the target
    // back to 180 before the key moves it.
    hold(scancode::down, 4);
    // The last frame put the target back to 180 and then the key added 8.
    EXPECT_EQ(m.m2y, 188);
    // No key is read here, so the target stays at 180 once showpaddle2 has put it back. The count
    // only bounds the loop should that not happen.
    for (int i = 0; i < 300 && m.m2y != 180; ++i) m.showpaddle2();
    EXPECT_EQ(m.p2yy, 180);
    EXPECT_EQ(m.m2y, 180);
}

TEST_F(Keys, ArrowsDoNothingForAMousePlayerAgainstTheComputer)
{
    m.cpu = 1;
    m.tan = 2;
    // The ball moves away from the computer, so a change in m2y could not be put down to its
    // following the ball.
    m.bxx = -2;
    m.m2y = 180;
    Set_Mouse(320, 60);
    hold(scancode::up, 3);
    EXPECT_EQ(m.m1y, 60);
    EXPECT_EQ(m.m2y, 180);
}

TEST_F(Keys, ComputerOverridesTheArrowsInTheDemo)
{
    m.cpu = 2;
    m.tan = 1;
    // Both targets must end on the ball's row, whatever the down key did to them in the same
    // frame.
    m.rby = 77;
    hold(scancode::down, 1);
    EXPECT_EQ(m.m1y, 77);
    EXPECT_EQ(m.m2y, 77);
}

TEST_F(Procedures, ComputerFollowsTheBallOnlyWhileItComesTowardIt)
{
    m.cpu = 1;
    m.m2y = 150;
    m.rby = 40;
    m.bxx = -2;
    m.movecpu();
    EXPECT_EQ(m.m2y, 150);
    // A ball with no sideways speed does not count as approaching; only a positive bxx makes
    // paddle two's target follow.
    m.bxx = 0;
    m.movecpu();
    EXPECT_EQ(m.m2y, 150);
    m.bxx = 2;
    m.movecpu();
    EXPECT_EQ(m.m2y, 40);
    // Against one player movecpu leaves paddle one's target untouched.
    EXPECT_EQ(m.m1y, 0);
}

}  // namespace
