// The shown picture: the text screen drawn as the adapter draws it (the 8x16 character set, the
// ninth dot, the colours through the DAC, the cursor), the rows a picture marks as changed, and
// the picture scaled into an output, where a row left out shows as a wrong row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/dac.h"
#include "host/presenter.h"
#include "host/video.h"
#include "tarvo.h"

namespace {

// The VGA ROM's 8x16 rows of a few characters, written out by hand (bit 7 is the left dot).
struct Glyph16 {
    std::uint8_t code;
    std::uint8_t rows[16];
};
constexpr Glyph16 rom_8x16[] = {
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

std::vector<int> changed_rows(const host::Presenter& p)
{
    std::vector<int> rows;
    for (int y = 0; y < p.height(); ++y)
        if (p.row_changed(y)) rows.push_back(y);
    return rows;
}

std::vector<int> lines(int first, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i);
    return v;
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

TEST_F(TextPictureTest, OnlyTheRowsThatChangedAreMarked)
{
    host::Presenter p;
    put(0, 2, 'x', 0x07);
    put(0, 10, 'y', 0x0C);  // light red, entry 60, on this row only
    EXPECT_TRUE(p.collect());
    EXPECT_TRUE(p.text());
    EXPECT_EQ(p.width(), 720);
    EXPECT_EQ(changed_rows(p).size(), 400u) << "the first picture is all new";
    EXPECT_FALSE(p.collect()) << "nothing changed";

    put(5, 2, 'z', 0x07);
    EXPECT_TRUE(p.collect());
    EXPECT_EQ(changed_rows(p), lines(32, 16));
    put(5, 2, 'z', 0x70);  // the attribute alone
    p.collect();
    EXPECT_EQ(changed_rows(p), lines(32, 16));

    RGB(60, 10, 20, 30);
    EXPECT_TRUE(p.collect());
    EXPECT_EQ(changed_rows(p), lines(160, 16)) << "only the row that shows entry 60";
    RGB(200, 10, 20, 30);
    EXPECT_FALSE(p.collect()) << "an entry that no text colour shows";

    Goto_XY(1, 4);
    host::bios::set_cursor_shape(13, 14);
    p.collect();
    EXPECT_EQ(changed_rows(p), lines(48, 16)) << "the cursor appeared";
    Goto_XY(1, 8);
    p.collect();
    auto expected = lines(48, 16);
    for (int y : lines(112, 16)) expected.push_back(y);
    EXPECT_EQ(changed_rows(p), expected) << "where it was and where it is";
}

class ScreenPictureTest : public ::testing::Test {
protected:
    void SetUp() override { Screen(19); }
};

TEST_F(ScreenPictureTest, OnlyTheRowsThatChangedAreMarked)
{
    host::Presenter p;
    for (integer x = 0; x < 320; ++x) Put_Pixel(x, 60, 77);
    p.collect();
    EXPECT_FALSE(p.text());
    EXPECT_EQ(changed_rows(p).size(), 200u);
    EXPECT_FALSE(p.collect());

    Put_Pixel(5, 50, 9);
    p.collect();
    EXPECT_EQ(changed_rows(p), std::vector<int>{50});
    Put_Pixel(5, 50, 9);
    EXPECT_FALSE(p.collect()) << "a row written back as it was";
    RGB(77, 1, 2, 3);
    p.collect();
    EXPECT_EQ(changed_rows(p), std::vector<int>{60}) << "only the row that shows entry 77";

    Init_Mouse();
    Mouse_On();
    Set_Mouse(100, 80);
    p.collect();
    EXPECT_EQ(changed_rows(p), lines(80, 16)) << "the pointer appeared";
    Set_Mouse(100, 90);
    p.collect();
    EXPECT_EQ(changed_rows(p), lines(80, 26)) << "where it was and where it is";
}

// Draws what changed into `out` as a window would, then everything into a fresh output: the two
// are the same.
void expect_drawn_as_whole(host::Presenter& p, std::vector<std::uint32_t>& out, int w, int h,
                           const char* what)
{
    std::vector<host::Presenter::LineSpan> spans;
    p.collect();
    p.draw(reinterpret_cast<std::uint8_t*>(out.data()), w * 4, false, spans);
    host::Presenter whole;
    whole.lay_out(w, h);
    whole.collect();
    std::vector<std::uint32_t> fresh(out.size(), 0x12345678u);
    whole.draw(reinterpret_cast<std::uint8_t*>(fresh.data()), w * 4, true, spans);
    for (int y = 0; y < h; ++y)
        if (std::memcmp(&out[std::size_t(y * w)], &fresh[std::size_t(y * w)], std::size_t(w) * 4)) {
            ADD_FAILURE() << what << ": output line " << y << " differs from a whole picture";
            return;
        }
    // Where the picture is enlarged, every dot shows at the output pixel under its centre.
    const host::PictureRect r = whole.rect();
    if (r.w < whole.width() || r.h < whole.height()) return;
    std::vector<std::uint32_t> row(std::size_t(whole.width()));
    for (int sy = 0; sy < whole.height(); ++sy) {
        whole.compose(sy, row.data());
        const int y = r.y + int((sy + 0.5) * r.h / whole.height());
        for (int sx = 0; sx < whole.width(); ++sx) {
            const int x = r.x + int((sx + 0.5) * r.w / whole.width());
            if (out[std::size_t(y * w + x)] != row[std::size_t(sx)]) {
                ADD_FAILURE() << what << ": dot " << sx << "," << sy << " not at " << x << "," << y;
                return;
            }
        }
    }
}

TEST(PictureDrawingTest, ChangedRowsDrawnAloneGiveTheWholePictureInEveryMode)
{
    struct Size {
        int w, h;
        host::PictureRect rect;
    };
    const Size sizes[] = {
        {960, 720, {0, 0, 960, 720}},
        {700, 600, {30, 60, 640, 480}},  // letterboxed at the largest integer scale
        {300, 200, {17, 0, 266, 200}},   // smaller than one: a fit
    };
    for (const Size& s : sizes) {
        Screen(19);
        host::Presenter p;
        p.lay_out(s.w, s.h);
        EXPECT_EQ(p.rect(), s.rect) << s.w << "x" << s.h;
        std::vector<std::uint32_t> out(std::size_t(s.w * s.h), 0x12345678u);
        std::vector<host::Presenter::LineSpan> spans;
        p.collect();
        p.draw(reinterpret_cast<std::uint8_t*>(out.data()), s.w * 4, true, spans);
        for (integer y = 0; y < 200; y += 3) Put_Pixel(y, y, 40);
        expect_drawn_as_whole(p, out, s.w, s.h, "pixels");
        RGB(40, 63, 0, 0);
        expect_drawn_as_whole(p, out, s.w, s.h, "a palette entry");
        Init_Mouse();
        Mouse_On();
        Set_Mouse(300, 190);
        expect_drawn_as_whole(p, out, s.w, s.h, "the pointer");
        // Into the text screen and back, in the same output.
        Screen(3);
        put(0, 0, 0xC9, 0x1F);
        put(79, 24, 'g', 0x4E);
        Goto_XY(3, 3);
        expect_drawn_as_whole(p, out, s.w, s.h, "the text screen");
        RGB(1, 0, 63, 0);
        put(40, 12, 0xB3, 0x02);
        expect_drawn_as_whole(p, out, s.w, s.h, "a text colour and a character");
        Screen(19);
        expect_drawn_as_whole(p, out, s.w, s.h, "mode 19 again");
    }
}

}  // namespace
