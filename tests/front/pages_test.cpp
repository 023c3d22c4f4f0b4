// The dotted text of the credits page, the hall-of-fame table and the name field, pixel by pixel
// against the VGA ROM's shapes and the picture under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/video.h"
#include "padcreds.h"
#include "padhiscr.h"
#include "rom_glyphs.h"
#include "support.h"

namespace {

bool font_dot(byte c, int x, int y)
{
    return x < 8 && (host::vga_font_8x8[c][y] >> (7 - x) & 1) != 0;
}

// Text in the ROM's shapes as written out by hand; the letters above 7Fh from the character set.
bool text_dot(byte c, int x, int y)
{
    return c < 0x80 ? rom_glyphs::dot(c, x, y) : font_dot(c, x, y);
}

// A screen as the picture file holds it, with text dotted onto it as the pages draw theirs.
class Expected {
public:
    explicit Expected(const std::string& picture)
    {
        const std::string data = fronttest::read_file(picture);
        pixels_.assign(data.begin() + 768, data.end());
    }

    // The first `columns` font columns of `text`, one dot every second column and row.
    void text(const std::string& text, int x0, int y0, byte index, int columns)
    {
        for (int x = 0; x < columns; ++x) {
            const std::size_t cell = static_cast<std::size_t>(x / 8);
            const byte c = cell < text.size() ? static_cast<byte>(text[cell]) : ' ';
            for (int y = 0; y < 7; ++y)
                if (text_dot(c, x % 8, y)) dot(x0 + 2 * x, y0 + 2 * y, index);
        }
    }

    void dot(int x, int y, byte index) { pixels_[static_cast<std::size_t>(y * 320 + x)] = index; }

    // The first pixels of the screen that differ, as "x,y: got/expected".
    std::string differences() const
    {
        std::string out;
        int shown = 0;
        for (int i = 0; i < 64000 && shown < 8; ++i) {
            if (Scr_Mem()[i] == pixels_[static_cast<std::size_t>(i)]) continue;
            out += std::to_string(i % 320) + "," + std::to_string(i / 320) + ": " +
                   std::to_string(Scr_Mem()[i]) + "/" +
                   std::to_string(pixels_[static_cast<std::size_t>(i)]) + "  ";
            ++shown;
        }
        return out;
    }

private:
    std::vector<byte> pixels_;
};

// Each test in a game folder of its own; a left button held down ends the waiting pages at once.
class PagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        old_cwd_ = std::filesystem::current_path();
        fronttest::write_fixture_pictures(dir_.path());
        std::filesystem::current_path(dir_.path());
        host::keyboard().queue.clear();
        host::keyboard().data_port = 0;
    }
    void TearDown() override
    {
        host::mouse_button(0, false);
        std::filesystem::current_path(old_cwd_);
    }

    fronttest::TempDir dir_;
    std::filesystem::path old_cwd_;
};

}  // namespace

TEST_F(PagesTest, CreditsLines)
{
    for (int n = 1; n <= padcreds::line_count; ++n) {
        const std::string& line = padcreds::line_text(n);
        ASSERT_EQ(line.size(), 19u) << n;
        if (n <= 2)
            EXPECT_EQ(line.back(), ' ') << n;
        else
            EXPECT_NE(line.back(), ' ') << n;
    }
    host::mouse_button(0, true);
    show_creds();
    Expected page("credits.qbm");
    for (int n = 1; n <= 2; ++n) page.text(padcreds::line_text(n), 18, 4 + 20 * (n - 1), 250, 152);
    for (int n = 3; n <= 6; ++n) page.text(padcreds::line_text(n), 10, 84 + 20 * (n - 1), 250, 152);
    EXPECT_EQ(page.differences(), "");
}

TEST_F(PagesTest, HallOfFameTable)
{
    fronttest::write_file("hiscores.dat",
                          "ACE\r\n0001250\r\nB\x8e"
                          "D\r\n0000900\r\n");
    host::mouse_button(0, true);
    showhiscores(-1, -1);
    Expected table("hall.qbm");
    const std::string names[2] = {"ACE      ",
                                  "B\x8e"
                                  "D      "};
    const std::string scores[2] = {"0001250", "0000900"};
    for (int n = 1; n <= 10; ++n) {
        const int top = 4 + 20 * (n - 1);
        table.text(n <= 2 ? names[n - 1] : std::string(8, ' '), 15, top, 250, 73);
        table.text(n <= 2 ? scores[n - 1] : std::string(7, ' '), 196, top, 250, 73);
    }
    EXPECT_EQ(table.differences(), "");
}

TEST_F(PagesTest, NameFieldShowsTheTypedGlyphAndTheCursor)
{
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::setupchr(h);
    padhiscr::readfile(h);
    // One pass of the typing loop: "[" is read, and Enter is the key the port shows.
    host::queue_keystroke('[', 26);
    host::keyboard().data_port = 28;
    padhiscr::insertnewscore(h, 1234, 2);
    padhiscr::free_blocks(h);
    Expected field("hall.qbm");
    field.text("ENTER YOUR NAME P2", 16, 4, 250, 144);
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 7; ++y)
            if (font_dot(143, x, y)) field.dot(90 + 2 * x, 94 + 2 * y, 250);
        field.dot(90 + 16 + 2 * x, 94 + 12, 251);
    }
    EXPECT_EQ(field.differences(), "");
    EXPECT_EQ(fronttest::read_file("hiscores.dat").substr(0, 20), "[        \r\n0001234\r\n");
}

TEST_F(PagesTest, EndMarkIsTheEnterSign)
{
    padhiscr::Hall h;
    padhiscr::take_blocks(h);
    padhiscr::setupchr(h);
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 7; ++y) {
            const bool set = font_dot(27, x, y) || (x >= 5 && y <= 2);
            EXPECT_EQ(h.ch[x * 7 + y], set ? 251 : 0) << x << "," << y;
        }
    }
    padhiscr::free_blocks(h);
}
