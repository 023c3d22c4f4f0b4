// The text screen written as a terminal is: line breaks, a line written to its last column, the
// scroll at the bottom, the clear, and that the end of the program leaves such text alone.
#include <gtest/gtest.h>

#include <string>

#include "host/console.h"
#include "host/video.h"
#include "tarvo.h"

namespace {

std::string row_text(int row)
{
    std::string s;
    for (int c = 0; c < host::text_columns; ++c)
        s += static_cast<char>(host::video().text[std::size_t(row * host::text_columns + c)].chr);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::uint8_t attr_at(int column, int row)
{
    return host::video().text[std::size_t(row * host::text_columns + column)].attr;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen(3);
        host::console::clear(0x07);
    }
};

TEST_F(ConsoleTest, LinesBreakAndAFullLineWrapsOnlyWhenMoreFollows)
{
    host::console::write("one\ntwo", 0x0A);
    host::console::write("\rT", 0x0C);
    EXPECT_EQ(row_text(0), "one");
    EXPECT_EQ(row_text(1), "Two");
    EXPECT_EQ(attr_at(0, 1), 0x0C);
    EXPECT_EQ(attr_at(1, 1), 0x0A);
    // 80 characters and a line break: one line, not a blank one after it.
    host::console::write("\n" + std::string(80, '=') + "\nnext", 0x1F);
    EXPECT_EQ(row_text(2), std::string(80, '='));
    EXPECT_EQ(row_text(3), "next");
    // 81 characters: the last goes to the next line.
    host::console::write("\n" + std::string(80, 'a') + "b", 0x07);
    EXPECT_EQ(row_text(4), std::string(80, 'a'));
    EXPECT_EQ(row_text(5), "b");
    EXPECT_EQ(host::video().cursor_row, 5);
    EXPECT_EQ(host::video().cursor_column, 1);
    EXPECT_TRUE(host::video().text_written);
    EXPECT_TRUE(host::video().text_on_stdout);
}

TEST_F(ConsoleTest, TheBottomLineScrollsTheScreenUp)
{
    for (int i = 0; i < 25; ++i) host::console::write("line " + std::to_string(i) + "\n", 0x07);
    // 25 lines and a break: the first is gone, the bottom row is the new blank line.
    EXPECT_EQ(row_text(0), "line 1");
    EXPECT_EQ(row_text(23), "line 24");
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(host::video().cursor_row, 24);
    host::console::write("last", 0x07);
    EXPECT_EQ(row_text(24), "last");
}

TEST_F(ConsoleTest, AClearBlanksInItsAttributeAndLeavesNothingWritten)
{
    host::console::write("text", 0x07);
    host::console::clear(0x1E);
    for (int row : {0, 12, 24}) EXPECT_EQ(row_text(row), "");
    EXPECT_EQ(attr_at(79, 24), 0x1E);
    EXPECT_EQ(host::video().cursor_row, 0);
    EXPECT_EQ(host::video().cursor_column, 0);
    EXPECT_FALSE(host::video().text_written);
}

}  // namespace
