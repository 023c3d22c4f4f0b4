// The screen: pixels, lines, block moves, BIOS text, the character set, and the waits.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "host/timing.h"
#include "host/video.h"
#include "rom_glyphs.h"
#include "tarvo.h"

namespace {

std::vector<int> changed_pixels(const std::vector<byte>& before)
{
    std::vector<int> offsets;
    for (int i = 0; i < 64000; ++i)
        if (Scr_Mem()[i] != before[i]) offsets.push_back(i);
    return offsets;
}

std::vector<byte> snapshot()
{
    return std::vector<byte>(Scr_Mem(), Scr_Mem() + 64000);
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Screen(19); }
};

TEST_F(ScreenTest, LinesIncludeBothEndsAndUseTheLowByteOfTheColour)
{
    struct Case {
        bool horizontal;
        integer a, b, c;  // X_Line(a, b, c) or Y_Line(a, b, c)
        integer colour;
        std::vector<int> expected;  // offsets set to the colour's low byte
    };
    const Case cases[] = {
        {true, 10, 5, 10, 9, {5 * 320 + 10}},
        {true, 11, 5, 10, 9, {}},
        {true, 3, 7, 5, 256 + 7, {7 * 320 + 3, 7 * 320 + 4, 7 * 320 + 5}},
        {false, 10, 5, 5, 9, {5 * 320 + 10}},
        {false, 10, 6, 5, 9, {}},
        {false, 2, 0, 2, 256 + 7, {2, 320 + 2, 640 + 2}},
        {true, 318, 199, 325, 9, {199 * 320 + 318, 199 * 320 + 319}},  // off the right edge:
                                                                       // clipped
    };
    for (const Case& c : cases) {
        Clr_Scr();
        const auto before = snapshot();
        if (c.horizontal)
            X_Line(c.a, c.b, c.c, c.colour);
        else
            Y_Line(c.a, c.b, c.c, c.colour);
        EXPECT_EQ(changed_pixels(before), c.expected)
            << (c.horizontal ? "X_Line " : "Y_Line ") << c.a << "," << c.b << "," << c.c;
        for (int offset : c.expected) EXPECT_EQ(Scr_Mem()[offset], static_cast<byte>(c.colour));
    }
}

TEST_F(ScreenTest, PixelsOffTheScreenAreIgnored)
{
    const auto before = snapshot();
    Put_Pixel(-1, 0, 5);
    Put_Pixel(320, 0, 5);
    Put_Pixel(0, 200, 5);
    Put_Pixel(0, -20, 5);
    EXPECT_TRUE(changed_pixels(before).empty());
    EXPECT_EQ(Get_Pixel(-2, 50), 0);
    Put_Pixel(319, 199, 77);
    EXPECT_EQ(Get_Pixel(319, 199), 77);
    Clr_Scr();
    EXPECT_EQ(Get_Pixel(319, 199), 0);
}

TEST_F(ScreenTest, FMoveCopiesOverlappingRangesAsThroughABuffer)
{
    struct Case {
        int from_x, to_x;
        word count;
    };
    const Case cases[] = {{10, 11, 7}, {11, 10, 7}, {10, 13, 6},
                          {13, 10, 6}, {10, 11, 0}, {10, 30, 5}};
    for (const Case& c : cases) {
        for (int x = 0; x < 40; ++x)
            Put_Pixel(static_cast<integer>(x), 20, static_cast<byte>(100 + x));
        std::vector<byte> expected(Scr_Mem() + 20 * 320, Scr_Mem() + 20 * 320 + 40);
        for (int i = 0; i < c.count; ++i)
            expected[c.to_x + i] = static_cast<byte>(100 + c.from_x + i);
        F_Move(Scr_Mem() + 20 * 320 + c.from_x, Scr_Mem() + 20 * 320 + c.to_x, c.count);
        EXPECT_EQ(std::vector<byte>(Scr_Mem() + 20 * 320, Scr_Mem() + 20 * 320 + 40), expected)
            << "from " << c.from_x << " to " << c.to_x << " count " << c.count;
    }
}

TEST_F(ScreenTest, WriteTxtRewritesExactlyItsCells)
{
    for (int i = 0; i < 64000; ++i) Scr_Mem()[i] = 3;
    const auto before = snapshot();
    Write_Txt("GAME OVER", 1, 1, 255);
    for (int offset : changed_pixels(before)) {
        EXPECT_LT(offset % 320, 72);
        EXPECT_LT(offset / 320, 8);
    }
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 72; ++x) {
            const byte p = Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
            EXPECT_TRUE(p == 0 || p == 255);
            lit += p == 255;
            if (x >= 32 && x < 40) {
                EXPECT_EQ(p, 0) << "the space's cell is blank";
            }
        }
    EXPECT_GT(lit, 100);
    const auto after = snapshot();
    Write_Txt("", 1, 1, 255);
    EXPECT_TRUE(changed_pixels(after).empty());
}

// The cell Write_Chr draws at column 2, row 1, read back as eight rows of dots.
std::array<byte, 8> drawn_rows(byte code)
{
    Write_Chr(code, 3, 2, 251);
    std::array<byte, 8> rows{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (Get_Pixel(static_cast<integer>(16 + x), static_cast<integer>(8 + y)) == 251)
                rows[y] = static_cast<byte>(rows[y] | (0x80 >> x));
    return rows;
}

TEST_F(ScreenTest, TheCharacterSetHasTheVgaRomGlyphs)
{
    for (const rom_glyphs::Glyph& g : rom_glyphs::table) {
        const auto rows = drawn_rows(static_cast<byte>(g.code));
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(rows[y], g.rows[y])
                << "glyph " << int(static_cast<unsigned char>(g.code)) << " row " << y;
    }
}

TEST_F(ScreenTest, TheCharacterSetFollowsCodePage437)
{
    struct Glyph {
        byte code;
        byte rows[8];
    };
    const Glyph glyphs[] = {
        {27, {0x00, 0x30, 0x60, 0xFE, 0x60, 0x30, 0x00, 0x00}},  // the left arrow, not an escape
        {155,
         {0x00, 0x00, 0x10, 0x7C, 0xC0, 0xC0, 0x7C, 0x10}},  // the cent sign, not 865's o slash
        {196, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // a line on row 4, not row 3
        {244, {0x0E, 0x1B, 0x1B, 0x18, 0x18, 0x18, 0x18, 0x18}},  // the integral's top half
        {236, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    };
    for (const Glyph& g : glyphs) {
        const auto rows = drawn_rows(g.code);
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(rows[y], g.rows[y]) << "glyph " << int(g.code) << " row " << y;
    }
}

TEST(TimingTest, RetraceAndDelayAdvanceTheClockExactly)
{
    // Every test starts on a fresh PC at time 0. Retrace k starts at k * 14.268123138 ms,
    // whole nanoseconds cut off; a call made at a retrace start waits for the next one.
    ASSERT_EQ(host::now_ns(), 0);
    VRetrace();
    EXPECT_EQ(host::now_ns(), 14'268'123);
    VRetrace();
    EXPECT_EQ(host::now_ns(), 28'536'246);
    for (int i = 0; i < 70; ++i) VRetrace();
    EXPECT_EQ(host::now_ns(), 1'027'304'865);
    const std::int64_t before_delay = host::now_ns();
    Delay(0);
    EXPECT_EQ(host::now_ns(), before_delay);
    Delay(2000);
    EXPECT_EQ(host::now_ns() - before_delay, 2'000'000'000);
}

TEST(TimingTest, RetraceStartsFollowThePixelClock)
{
    EXPECT_EQ(host::retrace_start_ns(0), 0);
    // 25 175 frames of 800 x 449 dots at 25.175 MHz take exactly 359.2 s.
    EXPECT_EQ(host::retrace_start_ns(25175), 359'200'000'000LL);
    EXPECT_NEAR(host::retrace_rate_hz, 70.086, 0.001);
    // Eleven years on, the schedule neither drifts nor overflows.
    EXPECT_EQ(host::retrace_start_ns(25175LL * 1'000'000), 359'200'000'000LL * 1'000'000);
    EXPECT_EQ(host::next_retrace_after_ns(359'200'000'000LL), host::retrace_start_ns(25176));
    EXPECT_EQ(host::next_retrace_after_ns(359'200'000'000LL - 1), 359'200'000'000LL);
}

}  // namespace
