// Where a picture sits in an output of any size, and how it is scaled into it: at whole steps
// of the 4:3 frame (or of the picture's own shape), or as large as fits, nearest-neighbour at
// the dots' centres, with the scan-line filter's dimmed lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/look.h"

namespace host {

// The 4:3 frame pictures are shown in: 320x240 at the largest integer scale that fits the
// output, centred, or a fit where even one does not.
inline constexpr int frame_width = 320;
inline constexpr int frame_height = 240;

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};
// Where a picture of picture_w x picture_h goes in an output of output_w x output_h, centred.
PictureRect picture_rect(int output_w, int output_h, int picture_w, int picture_h,
                         const Look& look);
// The default look (whole steps of the 4:3 frame), which takes no account of the picture's size.
PictureRect picture_rect(int output_w, int output_h);

// Of a picture row shown on `lines` output lines, how many at its bottom the scan-line filter
// dims: none of a row on one line, the lower half (rounded down) of a taller one.
inline int dimmed_lines(int lines)
{
    return lines >= 2 ? lines / 2 : 0;
}
// A colour at the dimmed lines' brightness, 0xAARRGGBB.
inline std::uint32_t dimmed(std::uint32_t argb)
{
    return (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu);
}

// A picture's dots mapped onto a rectangle of output pixels, nearest-neighbour at the pixels'
// centres: which picture column each output column shows, where each picture column and row
// starts, and the scaling of a row's dots into an output line.
class Scaler {
public:
    // The tallest picture mapped (the text screen's 400 lines).
    static constexpr int max_rows = 400;

    // Maps a picture of picture_w x picture_h (picture_h at most max_rows) onto rect_w x rect_h.
    void lay_out(int picture_w, int picture_h, int rect_w, int rect_h);

    // The picture column that column x of the rectangle shows.
    int column_shown(int x) const { return column_of_[std::size_t(x)]; }
    // The first column of the rectangle that picture column x takes (x = width gives the end).
    int first_column(int x) const { return first_column_[std::size_t(x)]; }
    // The first line of the rectangle that picture row y takes (y = height gives the end).
    int first_line(int y) const { return first_line_[std::size_t(y)]; }

    // The rectangle's columns of picture columns [dot_from, dot_to) from one picture row into
    // one output line, `out` at the rectangle's left: each dot repeated where every dot takes
    // the same whole number of pixels, else each pixel taken from the column under its centre.
    void scale_columns(const std::uint32_t* row, std::uint32_t* out, int dot_from,
                       int dot_to) const;

private:
    std::vector<int> column_of_;
    std::vector<int> first_column_;
    int step_ = 0;  // output pixels a dot, where every dot takes the same; else 0
    std::array<int, max_rows + 1> first_line_{};
};

}  // namespace host
