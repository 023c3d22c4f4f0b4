// The picture a display shows of the PC's screen, worked out without any window system: mode 19
// through the DAC with the mouse pointer over it, or the text screen drawn with the VGA's 8x16
// character set in 9-dot cells through the DAC with the BIOS cursor; which rows changed since the
// last picture; and where the picture sits, at 4:3, in an output of any size, scaled into it.
// The SDL window and the headless host's pictures both come from here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "look.h"
#include "video.h"

namespace host {

inline constexpr int text_cell_width = 9;
inline constexpr int text_cell_height = 16;
inline constexpr int text_dots_wide = text_columns * text_cell_width;  // 720
inline constexpr int text_dots_high = text_rows * text_cell_height;    // 400
inline constexpr int picture_max_height = text_dots_high;

// The DAC entries that show the 16 text colours (the attribute controller's default palette).
inline constexpr std::uint8_t text_colour_entry[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

// The 4:3 frame both pictures are shown in: 320x240 at the largest integer scale that fits the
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

class Overlay;

// The cursor's scan lines in the 16-line cell as the adapter shows them, from the BIOS shape: a
// start past the cell, or after the end, shows none (false). A shape within the first 8 lines is
// a CGA shape that the VGA BIOS's cursor emulation moves to the 16-line cell (6,7 is 13,14).
bool cursor_lines(int start_line, int end_line, int& first, int& last);

// Row y (0..399) of the text screen as the adapter draws it: 720 dots in `colour` (the 16 text
// colours), the cursor in its cell's foreground colour.
void compose_text_row(int y, const std::uint32_t* colour, std::uint32_t* out);
// The whole text screen, 720x400, 0xAARRGGBB.
void compose_text_rgb(std::uint32_t* out);
// The 16 text colours as the DAC shows them now, 0xAARRGGBB.
void text_colours(std::uint32_t* colour);

class Presenter {
public:
    // A colour of the output from 0xAARRGGBB; the identity unless set.
    using MapColour = std::uint32_t (*)(std::uint32_t argb, void* context);
    void set_colour_map(MapColour map, void* context);

    // Takes what the PC shows now and marks the rows that differ from the last picture taken:
    // rows written with other bytes or characters, rows that show a DAC entry that changed, rows
    // under the pointer or the cursor where it was and where it is. False when none changed.
    bool collect();
    // The next collect() marks every row (the output was lost or laid out anew).
    void forget() { have_shown_ = false; }

    // The picture taken: 320x200 in mode 19, 720x400 for the text screen.
    bool text() const { return text_; }
    int width() const { return text_ ? text_dots_wide : screen_width; }
    int height() const { return text_ ? text_dots_high : screen_height; }
    bool row_changed(int y) const { return dirty_[static_cast<std::size_t>(y)] != 0; }

    // Row y of the picture taken, width() pixels in the output's colours.
    void compose(int y, std::uint32_t* out) const;

    // Places the picture in an output of w x h; draw() then scales into it.
    void lay_out(int output_w, int output_h);
    // The look the next layout takes (the default until set); a change lays the picture out anew.
    void set_look(const Look& look);
    const Look& look() const { return look_; }
    const PictureRect& rect() const { return rect_; }
    int laid_out_w() const { return output_w_; }
    int laid_out_h() const { return output_h_; }
    // The layout: the picture column that output column x of the rectangle shows, and the first
    // output line of the rectangle that picture row y takes (y = height() gives the end).
    int column_shown(int x) const { return column_of_[std::size_t(x)]; }
    int first_line(int y) const { return first_line_[std::size_t(y)]; }

    // Something the host draws over the picture (never in the PC's screen memory), or none.
    void set_overlay(const Overlay* overlay);

    // Output lines [first, first + count), columns [x, x + w).
    struct LineSpan {
        int first = 0, count = 0;
        int x = 0, w = 0;
    };
    // Draws the changed rows (every row with `all`, and the bars around the picture black) into
    // 32-bit pixels of the laid-out output, `pitch` bytes a line, nearest-neighbour at the dots'
    // centres: of each row the columns that changed (all of it where a colour or the pointer
    // changed), composed once, scaled once, and copied to the other lines the row spans. The
    // output rectangles written, runs of lines of the same columns, go to `spans`. A picture that
    // moved in the output since the last draw (the text screen with square pixels has another
    // shape) is drawn whole.
    void draw(std::uint8_t* pixels, int pitch, bool all, std::vector<LineSpan>& spans);

private:
    void lay_out_picture();
    void scale_columns(const std::uint32_t* row, std::uint32_t* out, int dot_from,
                       int dot_to) const;
    static void add_span(std::vector<LineSpan>& spans, const LineSpan& span);
    void mark_row(int y)
    {
        dirty_[std::size_t(y)] = 1;
        dirty_from_[std::size_t(y)] = 0;
        dirty_to_[std::size_t(y)] = static_cast<std::int16_t>(width());
        gap_from_[std::size_t(y)] = gap_to_[std::size_t(y)] = 0;
    }
    // Of a mode-19 row, only the dots [from, to) (the pointer's and the overlay's whole).
    void compose(int y, std::uint32_t* out, int from, int to) const;
    void compose_dimmed(int y, std::uint32_t* out, int from, int to) const;
    void collect_overlay();
    bool collect_screen();
    void collect_palette_change(const std::array<std::uint64_t, 4>& changed);
    void take_row_uses(int y);
    bool collect_text();
    bool collect_pointer();
    void map_colours();

    MapColour map_ = nullptr;
    void* map_context_ = nullptr;
    bool have_shown_ = false;
    bool text_ = false;
    std::array<std::uint8_t, picture_max_height> dirty_{};
    // Of each changed row, the picture columns [from, to) that changed.
    std::array<std::int16_t, picture_max_height> dirty_from_{}, dirty_to_{};
    // Within them, a run of columns that stayed as they were, left out (none when empty).
    std::array<std::int16_t, picture_max_height> gap_from_{}, gap_to_{};
    // The shortest such run left out: a shorter one costs more as a rectangle than as pixels.
    static constexpr int min_gap = 32;
    static constexpr int few_changed_colours = 8;
    // Mode 19: the bytes and DAC shown, the palette entries each row uses (worked out again only
    // when a palette change asks and the row was written since), the pointer shown.
    std::array<std::uint8_t, screen_bytes> shown_mem_{};
    std::uint8_t shown_dac_[256][3]{};
    std::array<std::array<std::uint64_t, 4>, screen_height> row_uses_{};
    std::array<bool, screen_height> row_uses_valid_{};
    // The same turned round: of each palette entry, the rows whose uses above show it.
    std::array<std::array<std::uint64_t, screen_height / 64 + 1>, 256> rows_showing_{};
    struct ShownPointer {
        bool shown = false;
        int x = 0, y = 0;
    } shown_pointer_;
    // The text screen: its cells, the text colours and the cursor shown.
    std::array<TextCell, text_columns * text_rows> shown_text_{};
    struct ShownCursor {
        bool shown = false;
        int column = 0, row = 0, first = 0, last = 0;
        bool operator==(const ShownCursor&) const = default;
    } shown_cursor_;
    // The colours of the picture taken, in the output's form.
    std::uint32_t colour_[256]{};
    // The DAC entries whose colours above are to be worked out again (all of them after a
    // forget() or a new look).
    std::uint64_t stale_colours_[4]{~0ull, ~0ull, ~0ull, ~0ull};
    std::uint32_t text_colour_[16]{};
    std::uint32_t black_ = 0, white_ = 0;
    // The same at the scan-line filter's dimmed brightness.
    std::uint32_t dim_colour_[256]{};
    std::uint32_t dim_text_colour_[16]{};
    std::uint32_t dim_black_ = 0, dim_white_ = 0;
    // The overlay and its colours in the output's form, and the drawing of it last shown.
    const Overlay* overlay_ = nullptr;
    std::uint32_t overlay_colour_[8]{};
    std::uint64_t shown_overlay_ = 0;
    bool overlay_was_shown_ = false;
    Look look_{};
    // The layout: the output's size, the picture in it, which picture column each output column
    // shows, and each picture row's first output line (and, from the next, its height).
    int output_w_ = 0, output_h_ = 0;
    PictureRect rect_{};
    PictureRect drawn_rect_{};
    std::vector<int> column_of_;
    std::vector<int> first_column_;  // of each picture column, its first output column
    int step_ = 0;                   // output pixels a dot, where every dot takes the same; else 0
    std::array<int, picture_max_height + 1> first_line_{};
    std::vector<std::uint32_t> row_;
};

// What the host draws over the picture: rows of the picture it covers and their pixels, in
// colours of a small palette of its own, and a revision that moves whenever its drawing does.
class Overlay {
public:
    virtual ~Overlay() = default;
    static constexpr int colour_count = 8;
    virtual bool shown() const = 0;
    virtual std::uint64_t revision() const = 0;
    // The picture rows [first, end) it covers in a picture of w x h while shown.
    virtual void rows(int w, int h, int& first, int& end) const = 0;
    // Draws over row y of a picture of w x h: `out` holds w pixels; `colour` its palette.
    virtual void draw_row(int y, int w, int h, const std::uint32_t* colour,
                          std::uint32_t* out) const = 0;
    // Its palette, 0xAARRGGBB.
    virtual const std::uint32_t* palette() const = 0;
};

}  // namespace host
