// The shown picture: the rows a picture marks as changed as the PC's screen, palette, pointer
// and cursor change, and the picture drawn into an output, where a row left out shows as a wrong
// row, for every look.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/presenter.h"
#include "host/video.h"
#include "tarvo.h"

namespace {

void put(int column, int row, std::uint8_t chr, std::uint8_t attr)
{
    host::video().text[std::size_t(row * host::text_columns + column)] = host::TextCell{chr, attr};
    host::video().text_written = true;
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

class PresenterTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen(3);
        Cur_Off();
    }
};

TEST_F(PresenterTextTest, OnlyTheRowsThatChangedAreMarked)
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

class PresenterScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Screen(19); }
};

TEST_F(PresenterScreenTest, OnlyTheRowsThatChangedAreMarked)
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
    whole.set_look(p.look());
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
    if (whole.look().filter != host::Filter::none) return;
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
        host::Look look;
    };
    constexpr host::Look fit{host::Scale::fit, host::Aspect::four_by_three, host::Filter::none};
    constexpr host::Look square_lines{host::Scale::integer, host::Aspect::square,
                                      host::Filter::scanlines};
    constexpr host::Look fit_lines{host::Scale::fit, host::Aspect::four_by_three,
                                   host::Filter::scanlines};
    const Size sizes[] = {
        {960, 720, {0, 0, 960, 720}, {}},
        {700, 600, {30, 60, 640, 480}, {}},  // letterboxed at the largest integer scale
        {300, 200, {17, 0, 266, 200}, {}},   // smaller than one: a fit
        {700, 600, {0, 37, 700, 525}, fit},
        {700, 600, {30, 100, 640, 400}, square_lines},
        {700, 700, {0, 87, 700, 525}, fit_lines},
    };
    for (const Size& s : sizes) {
        Screen(19);
        host::Presenter p;
        p.set_look(s.look);
        p.lay_out(s.w, s.h);
        EXPECT_EQ(p.rect(), s.rect) << s.w << "x" << s.h;
        std::vector<std::uint32_t> out(std::size_t(s.w * s.h), 0x12345678u);
        std::vector<host::Presenter::LineSpan> spans;
        p.collect();
        p.draw(reinterpret_cast<std::uint8_t*>(out.data()), s.w * 4, true, spans);
        for (integer y = 0; y < 200; y += 3) Put_Pixel(y, y, 40);
        expect_drawn_as_whole(p, out, s.w, s.h, "pixels");
        for (integer y = 0; y < 200; y += 2) {
            Put_Pixel(static_cast<integer>(y / 2), y, 41);
            Put_Pixel(static_cast<integer>(319 - y), y, 41);
        }
        expect_drawn_as_whole(p, out, s.w, s.h, "two pixels a row, far apart");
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

// A present sends what changed: of each changed row the columns from its first changed dot to
// its last, less a long run between that stayed as it was, rows of the same columns in one
// rectangle; of a row showing a changed palette entry,
// the columns from the first dot that shows it to the last; a row under the pointer whole. At
// 960x720 a dot is 3 pixels wide and rows take 4 or 3 lines.
TEST(PictureDrawingTest, OnlyTheChangedColumnsAreDrawnAndSent)
{
    using Span = host::Presenter::LineSpan;
    const auto spans_of = [](host::Presenter& p, std::vector<std::uint32_t>& out) {
        std::vector<Span> spans;
        p.collect();
        p.draw(reinterpret_cast<std::uint8_t*>(out.data()), 960 * 4, false, spans);
        std::vector<std::array<int, 4>> got;
        for (const Span& s : spans) got.push_back({s.first, s.count, s.x, s.w});
        return got;
    };
    using Rects = std::vector<std::array<int, 4>>;
    Screen(19);
    host::Presenter p;
    p.lay_out(960, 720);
    std::vector<std::uint32_t> out(960 * 720, 0);
    std::vector<Span> spans;
    p.collect();
    p.draw(reinterpret_cast<std::uint8_t*>(out.data()), 960 * 4, true, spans);
    Put_Pixel(100, 50, 9);
    Put_Pixel(100, 51, 9);
    Put_Pixel(104, 51, 9);
    EXPECT_EQ(spans_of(p, out), (Rects{{180, 4, 300, 3}, {184, 3, 300, 15}}));
    Put_Pixel(0, 60, 9);
    Put_Pixel(319, 60, 9);
    Put_Pixel(319, 61, 9);
    EXPECT_EQ(spans_of(p, out), (Rects{{216, 4, 0, 3}, {216, 7, 957, 3}}))
        << "the run between two changes left out, the rectangles of both rows joined";
    EXPECT_EQ(spans_of(p, out), Rects{}) << "nothing changed, nothing drawn";
    Put_Pixel(200, 70, 4);
    RGB(9, 1, 2, 3);
    EXPECT_EQ(spans_of(p, out), (Rects{{180, 4, 300, 3},
                                       {184, 3, 300, 15},
                                       {216, 4, 0, 960},
                                       {220, 3, 957, 3},
                                       {252, 4, 600, 3}}))
        << "of a palette entry's rows the columns that show it, the row written as it was";
    Put_Pixel(10, 50, 4);
    RGB(9, 3, 2, 1);
    EXPECT_EQ(spans_of(p, out),
              (Rects{{180, 4, 30, 273}, {184, 3, 300, 15}, {216, 4, 0, 960}, {220, 3, 957, 3}}))
        << "a row written and showing the entry: both";
    // Two entries changed are looked for one by one, a fade's many dot by dot: the same columns.
    const Rects both_entries{
        {180, 4, 30, 273}, {184, 3, 300, 15}, {216, 4, 0, 960}, {220, 3, 957, 3}, {252, 4, 600, 3}};
    for (const int others : {0, 12}) {
        RGB(9, 5, static_cast<integer>(others), 1);
        RGB(4, 5, static_cast<integer>(others), 2);
        for (integer e = 100; e < 100 + others; ++e) RGB(e, 7, 7, static_cast<integer>(others));
        EXPECT_EQ(spans_of(p, out), both_entries) << others << " other entries changed too";
    }
    Put_Pixel(200, 70, 5);
    spans_of(p, out);
    RGB(4, 1, 1, 1);
    EXPECT_EQ(spans_of(p, out), (Rects{{180, 4, 30, 3}}))
        << "a row that no longer shows the entry is left alone";
    Init_Mouse();
    Mouse_On();
    Set_Mouse(0, 0);
    Put_Pixel(300, 5, 9);
    const Rects pointer = spans_of(p, out);
    ASSERT_FALSE(pointer.empty());
    EXPECT_EQ(pointer.front(), (std::array<int, 4>{0, 58, 0, 960}));
    Mouse_Off();
}

// Every output pixel against a plain nearest-neighbour scaling worked out here, pixel by pixel:
// the dot under the pixel's centre, dimmed on the lower lines of its row with the scan lines,
// black outside the picture. Whole steps (2 to 6, 9 and 10 a dot; the text screen's 4 at
// 3840x2160) and fits, in mode 19 with the pointer and on the text screen.
TEST(PictureDrawingTest, EveryLookAndSizeIsTheReferenceScaling)
{
    using host::Aspect, host::Filter, host::Scale;
    struct Case {
        int w, h;
        host::Look look;
    };
    const Case cases[] = {
        {960, 720, {}},
        {1280, 1024, {}},
        {3840, 2160, {}},
        {3840, 2160, {Scale::integer, Aspect::four_by_three, Filter::scanlines}},
        {3840, 2160, {Scale::integer, Aspect::square, Filter::none}},
        {1000, 750, {Scale::fit, Aspect::four_by_three, Filter::none}},
        {700, 600, {Scale::fit, Aspect::four_by_three, Filter::scanlines}},
        {1000, 700, {Scale::integer, Aspect::square, Filter::scanlines}},
        {641, 481, {Scale::integer, Aspect::four_by_three, Filter::scanlines}},
        {1600, 1200, {}},
        {1920, 1440, {Scale::integer, Aspect::four_by_three, Filter::scanlines}},
    };
    for (const bool text : {false, true}) {
        Screen(19);
        for (int i = 0; i < 256; ++i)
            RGB(static_cast<byte>(i), static_cast<byte>(i & 63), static_cast<byte>((i * 7) & 63),
                static_cast<byte>((i >> 2) ^ 21));
        for (integer y = 0; y < 200; ++y)
            for (integer x = 0; x < 320; ++x) Put_Pixel(x, y, static_cast<byte>(x * 3 + y * 5));
        Init_Mouse();
        Mouse_On();
        Set_Mouse(301, 190);
        if (text) {
            Screen(3);
            for (int row = 0; row < 25; ++row)
                for (int column = 0; column < 80; ++column)
                    put(column, row, static_cast<std::uint8_t>(row * 80 + column),
                        static_cast<std::uint8_t>(column * 3 + row));
            Goto_XY(5, 7);
        }
        for (const Case& c : cases) {
            const std::string what =
                std::string(text ? "text " : "mode 19 ") + std::to_string(c.w) + "x" +
                std::to_string(c.h) + " look " + std::to_string(int(c.look.scale)) +
                std::to_string(int(c.look.aspect)) + std::to_string(int(c.look.filter));
            host::Presenter p;
            p.set_look(c.look);
            p.lay_out(c.w, c.h);
            p.collect();
            std::vector<std::uint32_t> out(std::size_t(c.w) * std::size_t(c.h), 0x12345678u);
            std::vector<host::Presenter::LineSpan> spans;
            p.draw(reinterpret_cast<std::uint8_t*>(out.data()), c.w * 4, true, spans);
            const int pw = p.width(), ph = p.height();
            std::vector<std::uint32_t> picture(std::size_t(pw) * std::size_t(ph));
            for (int y = 0; y < ph; ++y) p.compose(y, &picture[std::size_t(y * pw)]);
            const host::PictureRect r = p.rect();
            // Which picture row each line shows, and so how many lines each row takes.
            std::vector<int> row_of(std::size_t(r.h), 0);
            std::vector<int> lines_of(std::size_t(ph), 0);
            std::vector<int> line_in_row(std::size_t(r.h), 0);
            for (int oy = 0; oy < r.h; ++oy) {
                const int sy = int((2LL * oy + 1) * ph / (2LL * r.h));
                row_of[std::size_t(oy)] = sy;
                line_in_row[std::size_t(oy)] = lines_of[std::size_t(sy)]++;
            }
            int wrong = 0;
            for (int oy = 0; oy < c.h && wrong < 3; ++oy)
                for (int ox = 0; ox < c.w; ++ox) {
                    std::uint32_t want = 0xFF000000u;
                    if (ox >= r.x && ox < r.x + r.w && oy >= r.y && oy < r.y + r.h) {
                        const int sx = int((2LL * (ox - r.x) + 1) * pw / (2LL * r.w));
                        const int sy = row_of[std::size_t(oy - r.y)];
                        want = picture[std::size_t(sy * pw + sx)];
                        const int lines = lines_of[std::size_t(sy)];
                        if (c.look.filter == Filter::scanlines &&
                            line_in_row[std::size_t(oy - r.y)] >= lines - host::dimmed_lines(lines))
                            want = host::dimmed(want);
                    }
                    const std::uint32_t got = out[std::size_t(oy) * std::size_t(c.w) + ox];
                    if (got != want) {
                        ADD_FAILURE() << what << ": pixel " << ox << "," << oy << " is " << std::hex
                                      << got << ", not " << want;
                        ++wrong;
                        break;
                    }
                }
        }
    }
}

// Scan lines: of each row's lines, the lower half at half brightness, the rest as they are;
// the pointer and the overlay dimmed with the picture.
TEST(PictureDrawingTest, ScanLinesDimTheLowerHalfOfEachRowsLines)
{
    for (const int h : {480, 525, 700, 1080}) {
        Screen(19);
        RGB(40, 63, 32, 0);
        for (integer y = 0; y < 200; ++y)
            for (integer x = 0; x < 320; ++x) Put_Pixel(x, y, 40);
        host::Presenter p;
        p.set_look({host::Scale::fit, host::Aspect::four_by_three, host::Filter::scanlines});
        const int w = h * 4 / 3;
        p.lay_out(w, h);
        p.collect();
        std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h), 0);
        std::vector<host::Presenter::LineSpan> spans;
        p.draw(reinterpret_cast<std::uint8_t*>(out.data()), w * 4, true, spans);
        const std::uint32_t bright = 0xFFFF8200u;
        const std::uint32_t dim = host::dimmed(bright);
        ASSERT_EQ(dim, 0xFF7F4100u);
        int dimmed_total = 0;
        for (int y = 0; y < 200; ++y) {
            const int top = p.first_line(y), lines = p.first_line(y + 1) - top;
            for (int k = 0; k < lines; ++k) {
                const bool low = k >= lines - host::dimmed_lines(lines);
                dimmed_total += low;
                const std::uint32_t got =
                    out[std::size_t(top + k) * std::size_t(w) + std::size_t(w / 2)];
                if (got != (low ? dim : bright)) {
                    ADD_FAILURE() << h << " lines: row " << y << " line " << k << " of " << lines
                                  << " is " << std::hex << got;
                    break;
                }
            }
        }
        // A row on two lines has one dimmed, on three one, on five two: about a third or more.
        EXPECT_GE(dimmed_total * 3, h - 3) << h;
    }
}

}  // namespace
