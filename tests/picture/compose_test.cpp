// The screen composed as the adapter shows it: the text screen's characters in 9-dot cells from
// the 8x16 character set, its colours through the DAC and the cursor; a mode-19 row through the
// colours given with the pointer over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/compose.h"
#include "host/dac.h"
#include "host/frontend.h"
#include "host/mouse.h"
#include "host/video.h"
#include "tarvo.h"

namespace {

// The VGA ROM's 8x16 rows of a few characters, written out by hand (bit 7 is the left dot).
struct Glyph16 {
    std::uint8_t code;
    std::uint8_t rows[16];
};
constexpr Glyph16 rom_8x16[] = {
    {'-', {0, 0, 0, 0, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}},
    {'0', {0x00, 0x00, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB, 0xC3, 0xC3, 0x66, 0x3C, 0, 0, 0, 0}},
    {'@', {0x00, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C, 0, 0, 0, 0}},
    {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {'g',
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78,
      0x00}},
    {0x8E, {0x00, 0xC6, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {0xB3,
     {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
      0x18}},
    {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0xDB,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},
    {0xE1, {0x00, 0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xD8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0, 0, 0, 0}},
    {0xF4,
     {0x00, 0x00, 0x0E, 0x1B, 0x1B, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
      0x18}},
};

std::uint32_t argb(const std::uint8_t* rgb6)
{
    return 0xFF000000u | std::uint32_t(host::dac_to_8bit(rgb6[0])) << 16 |
           std::uint32_t(host::dac_to_8bit(rgb6[1])) << 8 | host::dac_to_8bit(rgb6[2]);
}

std::uint32_t text_colour(int i)
{
    return argb(host::dac().rgb[host::text_colour_entry[i]]);
}

void put(int column, int row, std::uint8_t chr, std::uint8_t attr)
{
    host::video().text[std::size_t(row * host::text_columns + column)] = host::TextCell{chr, attr};
    host::video().text_written = true;
}

std::vector<std::uint32_t> text_picture()
{
    std::vector<std::uint32_t> rgb(std::size_t(host::text_dots_wide) * host::text_dots_high);
    host::compose_text_rgb(rgb.data());
    return rgb;
}

std::uint32_t dot(const std::vector<std::uint32_t>& rgb, int x, int y)
{
    return rgb[std::size_t(y * host::text_dots_wide + x)];
}

class TextPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen(3);
        Cur_Off();
    }
};

TEST_F(TextPictureTest, CharactersAreTheRomShapesInNineDotCells)
{
    for (const Glyph16& g : rom_8x16)
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(host::vga_font_8x16[g.code][y], g.rows[y])
                << "character " << int(g.code) << " row " << y;
    // Each character of the table in a cell of its own, light grey on black; the ninth dot
    // repeats the eighth only for C0h-DFh.
    for (std::size_t i = 0; i < std::size(rom_8x16); ++i)
        put(int(i) * 2, 3, rom_8x16[i].code, 0x07);
    const auto rgb = text_picture();
    const std::uint32_t fg = text_colour(7), bg = text_colour(0);
    ASSERT_NE(fg, bg);
    for (std::size_t i = 0; i < std::size(rom_8x16); ++i) {
        const Glyph16& g = rom_8x16[i];
        const bool joins = g.code >= 0xC0 && g.code <= 0xDF;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool set = x < 8 ? (g.rows[y] >> (7 - x) & 1) != 0 : joins && (g.rows[y] & 1);
                EXPECT_EQ(dot(rgb, int(i) * 18 + x, 3 * 16 + y), set ? fg : bg)
                    << "character " << int(g.code) << " dot " << x << "," << y;
            }
    }
    EXPECT_EQ(dot(rgb, 0, 0), bg) << "an unwritten cell is a blank on black";
}

TEST_F(TextPictureTest, ColoursComeThroughTheDacAsTheyChange)
{
    // Yellow (14) on brown (6, DAC entry 20), and bright white on blue.
    put(0, 0, 0xDB, 0x6E);
    put(1, 0, ' ', 0x6E);
    put(2, 0, 0xDB, 0x1F);
    auto rgb = text_picture();
    EXPECT_EQ(dot(rgb, 0, 0), argb(host::dac().rgb[62]));
    EXPECT_EQ(dot(rgb, 9, 0), argb(host::dac().rgb[20])) << "brown is entry 20";
    EXPECT_EQ(dot(rgb, 18, 0), argb(host::dac().rgb[63]));
    // A fade step on the DAC shows at once: entry 62 half as bright, entry 20 black.
    RGB(62, 31, 31, 0);
    RGB(20, 0, 0, 0);
    rgb = text_picture();
    EXPECT_EQ(dot(rgb, 0, 0), 0xFF7D7D00u);
    EXPECT_EQ(dot(rgb, 9, 0), 0xFF000000u);
    EXPECT_EQ(dot(rgb, 18, 0), 0xFFFFFFFFu) << "entry 63 untouched";
}

TEST_F(TextPictureTest, TheCursorIsDrawnWhereAndAsTheBiosSaysSteadily)
{
    struct Case {
        int start, end;
        int first, last;  // lines drawn; first > last for none
    };
    const Case cases[] = {
        {6, 7, 13, 14},                     // the CGA underline, moved to the 16-line cell
        {0, 7, 0, 14},                      // the CGA block
        {13, 15, 13, 15},                   // a shape of the 16-line cell as it is
        {0, 15, 0, 15},   {0x14, 0, 1, 0},  // start past the cell: none
        {9, 4, 1, 0},                       // start after the end: none
    };
    put(10, 5, 'A', 0x1E);
    for (const Case& c : cases) {
        Goto_XY(11, 6);
        host::bios::set_cursor_shape(c.start, c.end);
        const auto rgb = text_picture();
        const std::uint32_t fg = text_colour(14);
        for (int y = 0; y < 16; ++y) {
            const bool drawn = y >= c.first && y <= c.last;
            int fg_dots = 0;
            for (int x = 0; x < 9; ++x) fg_dots += dot(rgb, 90 + x, 80 + y) == fg;
            if (drawn)
                EXPECT_EQ(fg_dots, 9) << c.start << "," << c.end << " line " << y;
            else
                EXPECT_LT(fg_dots, 9) << c.start << "," << c.end << " line " << y;
        }
        // The same shot again: the cursor does not blink between pictures.
        EXPECT_EQ(rgb, text_picture());
    }
}

// A mode-19 row is worked out only over the dots asked for, through the colours given; the
// pointer over it is drawn whole, its outline and body in the colours given for them, and cut
// at the screen's right edge.
TEST(ScreenRowTest, TheDotsAskedForWithThePointerOverThemCutAtTheEdge)
{
    Screen(19);
    for (integer x = 0; x < 320; ++x) Put_Pixel(x, 100, static_cast<byte>(x));
    std::uint32_t colour[256];
    for (int i = 0; i < 256; ++i) colour[i] = 0xFF000000u | std::uint32_t(i) << 8;
    const std::uint32_t black = 0xFF0000AAu, white = 0xFF0000BBu, untouched = 0x12345678u;
    Init_Mouse();
    Mouse_On();
    Set_Mouse(630, 88);
    // The arrow's thirteenth line, written out by hand: '#' outline, '.' body, ' ' the screen.
    const std::string line_12 = "#.# #..#   ";
    const int px = host::pointer_pixel_x();
    ASSERT_EQ(host::pointer_pixel_y(), 88);
    ASSERT_GT(px + int(line_12.size()), 320) << "the pointer reaches past the edge";
    const int from = 40, to = 319;
    std::vector<std::uint32_t> out(320 + 16, untouched);
    host::compose_row(100, colour, black, white, out.data(), from, to);
    for (int x = 0; x < int(out.size()); ++x) {
        std::uint32_t want = untouched;
        if (x >= from && x < to) want = colour[x & 255];
        const int in_line = x - px;
        if (x < 320 && in_line >= 0 && in_line < int(line_12.size()))
            if (line_12[std::size_t(in_line)] != ' ')
                want = line_12[std::size_t(in_line)] == '#' ? black : white;
        EXPECT_EQ(out[std::size_t(x)], want) << "dot " << x;
    }
    Mouse_Off();
}

}  // namespace
