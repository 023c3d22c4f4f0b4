// The picture's place in an output for each look, and its dots mapped and scaled onto it:
// nearest-neighbour, sharp, the leftover of a fit spread evenly, a run of columns scaled alone
// as the whole row shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/layout.h"

namespace {

using host::Aspect;
using host::Filter;
using host::Scale;

// Where each look puts the picture: whole steps of the frame, or the largest that fits, of the
// 4:3 frame or of the picture's own size.
TEST(PictureLayoutTest, EachLookPlacesThePictureInTheOutput)
{
    struct Case {
        host::Look look;
        int picture_w, picture_h, output_w, output_h;
        host::PictureRect rect;
    };
    const Case cases[] = {
        {{}, 320, 200, 700, 700, {30, 110, 640, 480}},
        {{}, 720, 400, 700, 700, {30, 110, 640, 480}},  // the text screen in the same frame
        {{Scale::fit}, 320, 200, 700, 700, {0, 87, 700, 525}},
        {{Scale::fit}, 320, 200, 3840, 2160, {480, 0, 2880, 2160}},
        {{Scale::fit}, 320, 200, 200, 100, {33, 0, 133, 100}},
        {{Scale::integer, Aspect::square}, 320, 200, 700, 700, {30, 150, 640, 400}},
        {{Scale::integer, Aspect::square}, 720, 400, 1280, 1024, {280, 312, 720, 400}},
        // Smaller than one step: a fit of its own shape.
        {{Scale::integer, Aspect::square}, 720, 400, 700, 700, {0, 156, 700, 388}},
        {{Scale::fit, Aspect::square}, 320, 200, 700, 700, {0, 131, 700, 437}},
        {{Scale::fit, Aspect::square}, 320, 200, 1280, 1024, {0, 112, 1280, 800}},
        // The filter does not move the picture.
        {{Scale::integer, Aspect::four_by_three, Filter::scanlines},
         320,
         200,
         1280,
         1024,
         {0, 32, 1280, 960}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::picture_rect(c.output_w, c.output_h, c.picture_w, c.picture_h, c.look),
                  c.rect)
            << c.picture_w << "x" << c.picture_h << " in " << c.output_w << "x" << c.output_h
            << " scale " << int(c.look.scale) << " aspect " << int(c.look.aspect);
}

// The spans of output pixels each picture dot covers along one axis, from the first output
// pixel of each dot (first[n] the end): whole blocks in order, each the floor or the ceiling of
// the ratio, and the wider ones spread so that any run of dots is within one pixel of its share.
void expect_sharp_and_even(const std::vector<int>& first, int out, const std::string& what)
{
    const int n = static_cast<int>(first.size()) - 1;
    ASSERT_EQ(first.front(), 0) << what;
    ASSERT_EQ(first.back(), out) << what;
    const int narrow = out / n;
    for (int i = 0; i < n; ++i) {
        const int width = first[std::size_t(i) + 1] - first[std::size_t(i)];
        EXPECT_TRUE(width == narrow || width == narrow + (out % n != 0))
            << what << ": dot " << i << " is " << width << " wide, not " << narrow
            << " or one more";
        for (int j = i + 1; j <= n; j += 7) {
            const double share = double(j - i) * out / n;
            const int got = first[std::size_t(j)] - first[std::size_t(i)];
            if (std::abs(got - share) > 1.0) {
                ADD_FAILURE() << what << ": dots " << i << " to " << j << " take " << got
                              << " pixels, not about " << share;
                return;
            }
        }
    }
}

TEST(ScalerTest, AFitIsSharpWithTheLeftoverSpreadEvenly)
{
    struct Case {
        int picture_w, picture_h, output_w, output_h;
        host::Look look;
    };
    const Case cases[] = {
        {320, 200, 700, 700, {Scale::fit}},   {320, 200, 1280, 1024, {Scale::fit}},
        {320, 200, 3840, 2160, {Scale::fit}}, {320, 200, 700, 700, {Scale::fit, Aspect::square}},
        {720, 400, 1280, 1024, {Scale::fit}}, {720, 400, 1600, 1200, {Scale::fit, Aspect::square}},
    };
    for (const Case& c : cases) {
        const host::PictureRect r =
            host::picture_rect(c.output_w, c.output_h, c.picture_w, c.picture_h, c.look);
        host::Scaler s;
        s.lay_out(c.picture_w, c.picture_h, r.w, r.h);
        const std::string what = std::to_string(c.picture_w) + "x" + std::to_string(c.picture_h) +
                                 " in " + std::to_string(c.output_w) + "x" +
                                 std::to_string(c.output_h);
        // Columns: where each picture column starts showing, from the column each output column
        // shows; the scaler's own first columns are the same.
        std::vector<int> columns(std::size_t(c.picture_w) + 1, -1);
        for (int x = r.w - 1; x >= 0; --x) columns[std::size_t(s.column_shown(x))] = x;
        columns.back() = r.w;
        for (std::size_t i = 1; i + 1 < columns.size(); ++i)
            EXPECT_GT(columns[i], columns[i - 1]) << what << ": column " << i << " left out";
        for (int x = 1; x < r.w; ++x)
            EXPECT_LE(s.column_shown(x - 1), s.column_shown(x)) << what << ": out of order";
        for (int x = 0; x <= c.picture_w; ++x)
            EXPECT_EQ(s.first_column(x), columns[std::size_t(x)]) << what << ": column " << x;
        expect_sharp_and_even(columns, r.w, what + ", columns");
        std::vector<int> lines;
        for (int y = 0; y <= c.picture_h; ++y) lines.push_back(s.first_line(y));
        expect_sharp_and_even(lines, r.h, what + ", lines");
    }
}

// A run of a row's columns scaled into an output line writes the output columns of those dots
// and no others, each showing the dot under its centre: at each whole step the repeat has a
// path of its own, and a fit or a shrink another.
TEST(ScalerTest, ARunOfColumnsIsScaledAsTheWholeRowShowsIt)
{
    struct Case {
        int picture_w, rect_w;
    };
    const Case cases[] = {
        {320, 320},  {320, 640},  {320, 960},  {320, 1280}, {320, 1600}, {320, 1920},
        {320, 2240}, {320, 2880}, {320, 3200}, {320, 700},  {720, 2880}, {720, 640},
    };
    constexpr std::uint32_t untouched = 0x12345678u;
    for (const Case& c : cases) {
        host::Scaler s;
        s.lay_out(c.picture_w, 200, c.rect_w, 600);
        std::vector<std::uint32_t> row(std::size_t(c.picture_w));
        for (int x = 0; x < c.picture_w; ++x) row[std::size_t(x)] = 0xFF000000u | std::uint32_t(x);
        const int w = c.picture_w;
        const int runs[][2] = {{0, w}, {1, 6}, {3, 4}, {5, 14}, {w - 5, w}, {w - 1, w}};
        for (const auto& run : runs) {
            // Room past the rectangle's end, where nothing may be written.
            std::vector<std::uint32_t> out(std::size_t(c.rect_w) + 16, untouched);
            s.scale_columns(row.data(), out.data(), run[0], run[1]);
            for (int x = 0; x < int(out.size()); ++x) {
                const int shown = x < c.rect_w ? s.column_shown(x) : -1;
                const bool in_run = shown >= run[0] && shown < run[1];
                const std::uint32_t want = in_run ? row[std::size_t(shown)] : untouched;
                if (out[std::size_t(x)] != want) {
                    ADD_FAILURE() << w << " dots on " << c.rect_w << ", dots [" << run[0] << ", "
                                  << run[1] << "): output column " << x << " is " << std::hex
                                  << out[std::size_t(x)] << ", not " << want;
                    break;
                }
            }
        }
    }
}

// Of a row's lines, the scan-line filter dims the lower half, rounded down, at half brightness.
TEST(ScanLinesTest, TheLowerHalfOfARowsLinesAtHalfBrightness)
{
    const int dimmed_of[][2] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}, {9, 4}};
    for (const auto& [lines, dimmed] : dimmed_of) EXPECT_EQ(host::dimmed_lines(lines), dimmed);
    EXPECT_EQ(host::dimmed(0xFFFF8201u), 0xFF7F4100u);
    EXPECT_EQ(host::dimmed(0x80FFFFFFu), 0x807F7F7Fu) << "the alpha kept";
}

}  // namespace
