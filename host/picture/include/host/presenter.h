// The picture a display shows of the PC's screen, worked out without any window system: the
// screen composed as the adapter shows it (compose.h), which rows changed since the last picture
// (change_tracker.h), and where the picture sits in an output of any size, scaled into it
// (layout.h). The pictures of the SDL window, the page and the headless host all come from here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/change_tracker.h"
#include "host/compose.h"
#include "host/layout.h"
#include "host/look.h"
#include "host/video.h"

namespace host {

inline constexpr int picture_max_height = text_dots_high;
static_assert(picture_max_height <= ChangeTracker::max_rows &&
              picture_max_height <= Scaler::max_rows);

class Overlay;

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
    bool row_changed(int y) const { return changes_.changed(y); }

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
    int column_shown(int x) const { return scaler_.column_shown(x); }
    int first_line(int y) const { return scaler_.first_line(y); }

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
    static void add_span(std::vector<LineSpan>& spans, const LineSpan& span);
    // Of a mode-19 row, only the dots [from, to) (the pointer's and the overlay's whole).
    void compose(int y, std::uint32_t* out, int from, int to) const;
    void compose_dimmed(int y, std::uint32_t* out, int from, int to) const;
    void collect_overlay();
    bool collect_screen();
    bool collect_text();
    bool collect_pointer();
    void map_colours();

    MapColour map_ = nullptr;
    void* map_context_ = nullptr;
    bool have_shown_ = false;
    bool text_ = false;
    // The rows and columns changed since the last picture; in mode 19 the screen shown.
    ChangeTracker changes_;
    // The DAC shown and the pointer shown.
    std::uint8_t shown_dac_[256][3]{};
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
    // The layout: the output's size, the picture in it, and its dots mapped onto it.
    int output_w_ = 0, output_h_ = 0;
    PictureRect rect_{};
    PictureRect drawn_rect_{};
    Scaler scaler_;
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
