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

// Lists the offsets (y * 320 + x) in rising order, so a test can compare them with an ordered
// list. A pixel rewritten in the colour it already had does not show, so callers must draw in a
// colour that differs from the background. The earlier copy must hold all 64000 bytes.
std::vector<int> changed_pixels(const std::vector<byte>& before)
{
    std::vector<int> offsets;
    for (int i = 0; i < 64000; ++i)
        if (Scr_Mem()[i] != before[i]) offsets.push_back(i);
    return offsets;
}

// Returns a copy, which stays as it was while later calls draw on the screen.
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
    // For X_Line a, b and c are first column, row and last column; for Y_Line they are column,
    // first row and last row. A first end beyond the last draws nothing. Colour 256 + 7 is 263,
    // whose low byte is 7.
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
        // The lines must start from a cleared screen, or pixels left by the case before would
        // already have the colour and go unnoticed.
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
    // The whole screen is compared because an unchecked write would land on another pixel: column
    // 320 of row 0 has the same offset as column 0 of row 1.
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
    // The ranges overlap in both directions, since a plain forward copy from 10 to 11 would spread
    // the first pixel over the rest. A count of 0 and two ranges that lie apart complete the set.
    const Case cases[] = {{10, 11, 7}, {11, 10, 7}, {10, 13, 6},
                          {13, 10, 6}, {10, 11, 0}, {10, 30, 5}};
    for (const Case& c : cases) {
        for (int x = 0; x < 40; ++x)
            Put_Pixel(static_cast<integer>(x), 20, static_cast<byte>(100 + x));
        std::vector<byte> expected(Scr_Mem() + 20 * 320, Scr_Mem() + 20 * 320 + 40);
        // The expected values come from the fill formula, so overlap cannot spoil them. For 10 to
        // 13 with count 6, columns 13 to 18 must become 110 to 115.
        for (int i = 0; i < c.count; ++i)
            expected[c.to_x + i] = static_cast<byte>(100 + c.from_x + i);
        F_Move(Scr_Mem() + 20 * 320 + c.from_x, Scr_Mem() + 20 * 320 + c.to_x, c.count);
        EXPECT_EQ(std::vector<byte>(Scr_Mem() + 20 * 320, Scr_Mem() + 20 * 320 + 40), expected)
            << "from " << c.from_x << " to " << c.to_x << " count " << c.count;
    }
}

// The writers of a run leave the screen and its changed rows exactly as their pixel-by-pixel and
// row-by-row forms do, clipped at every edge, and mark no row they did not write.
TEST_F(ScreenTest, RunsOfPixelsAndRowsEndAsTheirSingleWritesAndMarkTheSameRows)
{
    struct Case {
        integer x, y, columns, count;
    };
    // The cases cross each edge, and some touch it exactly: 40 rows from row 160 end on row 199,
    // and 40 rows from row -40 end just above the screen. At (316, -4) only columns 316 to 319 and
    // rows 0 to 2 remain.
    const Case cases[] = {{5, 20, 6, 40},   {309, 160, 6, 40}, {-3, 10, 7, 7},  {316, -4, 7, 7},
                          {100, 195, 3, 9}, {-7, 50, 7, 7},    {320, 50, 2, 3}, {10, 200, 2, 3},
                          {0, -40, 6, 40},  {0, 0, 1, 1}};
    // Sized for the largest case. The pixels lie column by column, so column k starts at k *
    // count.
    std::vector<byte> sprite(6 * 40 > 7 * 7 ? 6 * 40 : 7 * 7);
    // Values run from 1 to 250 and are never 0, so every pixel drawn shows against the cleared
    // screen.
    for (std::size_t i = 0; i < sprite.size(); ++i) sprite[i] = static_cast<byte>(1 + i % 250);
    using Rows = std::array<std::uint8_t, 200>;
    // Draws one case by single pixels (0), by columns (1) or as one block (2), and returns the
    // screen with its row marks. The pixel form is the reference for the other two.
    const auto draw = [&](const Case& c, int how) {
        Clr_Scr();
        // The marks are reset after Clr_Scr, so that only the drawing below can set them.
        host::screen_rows_changed.fill(0);
        for (int k = 0; k < c.columns; ++k) {
            const auto x = static_cast<integer>(c.x + k);
            const byte* column = sprite.data() + k * c.count;
            if (how == 0)
                for (int r = 0; r < c.count; ++r)
                    Put_Pixel(x, static_cast<integer>(c.y + r), column[r]);
            if (how == 1) Put_Column(x, c.y, column, c.count);
        }
        if (how == 2) Put_Columns(c.x, c.y, sprite.data(), c.columns, c.count);
        return std::pair{snapshot(), Rows(host::screen_rows_changed)};
    };
    for (const Case& c : cases) {
        const auto by_pixel = draw(c, 0);
        for (int how : {1, 2}) {
            const auto by_run = draw(c, how);
            EXPECT_EQ(by_run.first, by_pixel.first) << how << " at " << c.x << "," << c.y;
            EXPECT_EQ(by_run.second, by_pixel.second) << how << " at " << c.x << "," << c.y;
        }
    }
    // A block of rows moves as its rows do one F_Move each, overlapping or not, at every width
    // the short moves take apart.
    std::vector<byte> picture(64000);
    // Neighbours differ by 7 and pixels one row apart by 232, both modulo 251, so a move from the
    // wrong column or row shows.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<byte>(i * 7 % 251);
    for (int w : {1, 2, 3, 4, 7, 8, 9, 16, 17, 45}) {
        const auto width = static_cast<word>(w);
        for (int shift : {0, 1, -1, 320, -320}) {
            const auto move = [&](bool as_block) {
                // Both forms must start from the same picture, because the move before has changed
                // the screen.
                std::memcpy(Scr_Mem(), picture.data(), 64000);
                host::screen_rows_changed.fill(0);
                byte* from = Scr_Mem() + 60 * 320 + 30;
                // Shift 0 reads from outside the screen; the others read the same block moved by a
                // pixel or a row. At -320 each row is copied from the one above, which has just
                // been written, so row 59 repeats down the block. F_MoveRows must give that result
                // too, not the one a buffer would give.
                const void* source = shift == 0 ? static_cast<const void*>(picture.data() + 40)
                                                : static_cast<const void*>(from + shift);
                if (as_block)
                    F_MoveRows(source, from, width, 13);
                else
                    for (int r = 0; r < 13; ++r)
                        F_Move(static_cast<const byte*>(source) + r * 320, from + r * 320, width);
                return std::pair{snapshot(), Rows(host::screen_rows_changed)};
            };
            const auto by_rows = move(false);
            const auto as_block = move(true);
            EXPECT_EQ(as_block.first, by_rows.first) << width << " shifted " << shift;
            EXPECT_EQ(as_block.second, by_rows.second) << width << " shifted " << shift;
        }
    }
}

TEST_F(ScreenTest, WriteTxtRewritesExactlyItsCells)
{
    // Colour 3 is neither the text's 255 nor the blank 0, so every pixel of a cell changes when it
    // is written.
    for (int i = 0; i < 64000; ++i) Scr_Mem()[i] = 3;
    const auto before = snapshot();
    Write_Txt("GAME OVER", 1, 1, 255);
    for (int offset : changed_pixels(before)) {
        // Nine characters of 8 pixels are 72 columns wide, and one text row is 8 pixels high.
        EXPECT_LT(offset % 320, 72);
        EXPECT_LT(offset / 320, 8);
    }
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 72; ++x) {
            const byte p = Get_Pixel(static_cast<integer>(x), static_cast<integer>(y));
            EXPECT_TRUE(p == 0 || p == 255);
            lit += p == 255;
            // The space is the fifth character, so its cell covers columns 32 to 39.
            if (x >= 32 && x < 40) {
                EXPECT_EQ(p, 0) << "the space's cell is blank";
            }
        }
    // Without this count, cells that were blank throughout would pass.
    EXPECT_GT(lit, 100);
    const auto after = snapshot();
    Write_Txt("", 1, 1, 255);
    EXPECT_TRUE(changed_pixels(after).empty());
}

// The cell Write_Chr draws at column 2, row 1, read back as eight rows of dots.
std::array<byte, 8> drawn_rows(byte code)
{
    // Write_Chr counts cells from 1, so column 3 and row 2 start at pixel (16, 8). The leftmost
    // dot becomes the highest bit.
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
    // This is retrace 72. Adding 14'268'123 ns 72 times would give 1'027'304'856, 9 ns less, so
    // each start must be worked out from its number and not from the one before.
    EXPECT_EQ(host::now_ns(), 1'027'304'865);
    const std::int64_t before_delay = host::now_ns();
    Delay(0);
    EXPECT_EQ(host::now_ns(), before_delay);
    Delay(2000);
    // Delay runs its full time from the call and does not wait for a retrace.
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
    // The next retrace is strictly later: exactly at start 25175 it is 25176, and one nanosecond
    // earlier it is still 25175.
    EXPECT_EQ(host::next_retrace_after_ns(359'200'000'000LL), host::retrace_start_ns(25176));
    EXPECT_EQ(host::next_retrace_after_ns(359'200'000'000LL - 1), 359'200'000'000LL);
}

}  // namespace
