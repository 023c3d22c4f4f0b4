// The clock of each program: a child counts from its own start, its parent goes on by the time
// the child took, and the PC's clock runs on through both.
#include <gtest/gtest.h>

#include "program_clocks.h"

namespace {

TEST(ProgramClocksTest, AChildCountsFromItsStartAndItsParentGoesOnByItsTime)
{
    host::ProgramClocks c;
    c.program_started();
    c.advance_to(300);
    c.advance_to(200);  // never back
    EXPECT_EQ(c.now_ns(), 300);

    c.program_started();  // the child
    EXPECT_EQ(c.now_ns(), 0);
    EXPECT_EQ(c.pc_ns(), 300);
    c.advance_to(50);
    c.program_started();  // the grandchild
    c.advance_to(7);
    EXPECT_EQ(c.pc_ns(), 357);
    EXPECT_EQ(c.running(), 3u);
    c.program_ended();
    EXPECT_EQ(c.now_ns(), 57);
    EXPECT_EQ(c.pc_ns(), 357);
    c.program_ended();
    EXPECT_EQ(c.now_ns(), 357);
    EXPECT_EQ(c.pc_ns(), 357);

    // set() may move the clock back, as a limit below the clock does.
    c.set(100);
    EXPECT_EQ(c.pc_ns(), 100);
    c.program_ended();
    c.program_ended();  // none running: nothing changes
    EXPECT_EQ(c.running(), 0u);
    EXPECT_EQ(c.now_ns(), 100);
}

}  // namespace
