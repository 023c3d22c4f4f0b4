// The shown picture of the PC's screen: what changed in it, its colours and its drawing into an
// output.
#include "host/presenter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/dac.h"
#include "host/frontend.h"
#include "host/mouse.h"
#include "pointer.h"

namespace host {

// Clearing have_shown_ makes the next collect() take everything as changed, which also has every
// colour worked out again through the new map. The context is kept as a pointer and handed to each
// call of the map.
void Presenter::set_colour_map(MapColour map, void* context)
{
    map_ = map;
    map_context_ = context;
    have_shown_ = false;
}

// An equal look returns early and so costs no full redraw. The layout is worked out at once only
// if an output size is known; otherwise lay_out() does it later.
void Presenter::set_look(const Look& look)
{
    if (look == look_) return;
    look_ = look;
    have_shown_ = false;
    if (output_w_ > 0) lay_out_picture();
}

// The overlay is kept by pointer, not copied, and null takes it away. Everything is collected
// again, because the rows under the previous overlay must be drawn without it.
void Presenter::set_overlay(const Overlay* overlay)
{
    overlay_ = overlay;
    overlay_was_shown_ = false;
    shown_overlay_ = 0;
    have_shown_ = false;
}

// Brings changes_ and the colour tables up to date, so it has to run before draw(), which reads
// both. Returns whether there is anything new to draw.
bool Presenter::collect()
{
    // Any mode other than 19 is taken as text. What was shown in one kind of mode cannot be
    // compared with the other, so a switch starts afresh with a new layout.
    const bool text_now = video().mode != 19;
    if (text_now != text_) {
        text_ = text_now;
        have_shown_ = false;
        if (output_w_ > 0) lay_out_picture();
    }
    bool any = text_ ? collect_text() : collect_screen();
    // Must follow the collecting above, which marks the stale colours that this works out.
    map_colours();
    if (overlay_) {
        const bool shown = overlay_->shown();
        // The revision counts only while the overlay is shown, so changes to a hidden one cause no
        // drawing.
        if (shown != overlay_was_shown_ || (shown && overlay_->revision() != shown_overlay_)) {
            collect_overlay();
            any = true;
        }
    }
    return any;
}

// The overlay's rows change whenever its drawing does (shown, hidden or drawn anew): all of
// them, since where it was and where it is are the same box.
void Presenter::collect_overlay()
{
    int first = 0, end = 0;
    overlay_->rows(width(), height(), first, end);
    first = std::max(first, 0);
    end = std::min(end, height());
    for (int y = first; y < end; ++y) changes_.mark_row(y, width());
    overlay_was_shown_ = overlay_->shown();
    shown_overlay_ = overlay_->revision();
}

bool Presenter::collect_screen()
{
    Video& v = video();
    const bool all = !have_shown_;
    bool any = all;
    changes_.clear();
    if (all)
        changes_.take_whole_screen(v.mem);
    else if (changes_.take_screen(v.mem, v.row_changed.data()))
        any = true;
    // The flags are used up here: a row set again after this belongs to the next call. They are
    // cleared after a whole-screen take too, as that covered them.
    v.row_changed.fill(0);
    const Dac& d = dac();
    if (all) {
        std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
        // All four words full stands for all 256 entries, and is also what makes map_colours()
        // renew the black and white.
        std::fill(std::begin(stale_colours_), std::end(stale_colours_), ~0ull);
    } else if (std::memcmp(shown_dac_, d.rgb, sizeof shown_dac_) != 0) {
        any = true;
        // The rows that show a changed entry are drawn again, their colours worked out again.
        const EntryMask changed = changed_entries(shown_dac_, d.rgb);
        // Added to what is there, since bits stay until map_colours() clears them. Entry 70 is bit
        // 6 of word 1.
        for (int i = 0; i < 4; ++i) stale_colours_[i] |= changed[std::size_t(i)];
        changes_.take_palette_change(changed);
        std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
    }
    have_shown_ = true;
    // The pointer comes first in the expression on purpose: with any in front, a true value would
    // skip the call, leaving the pointer's rows unmarked.
    return collect_pointer() || any;
}

// Marks the rows the pointer left as well as those it now covers, so that the old drawing is
// wiped. Movement while it stays hidden is no change.
bool Presenter::collect_pointer()
{
    const ShownPointer now{pointer_shown(), pointer_pixel_x(), pointer_pixel_y()};
    const bool was_drawn = shown_pointer_.shown;
    if (now.shown == was_drawn &&
        (!now.shown || (now.x == shown_pointer_.x && now.y == shown_pointer_.y)))
        return false;
    for (const ShownPointer& p : {shown_pointer_, now}) {
        if (!p.shown) continue;
        // Clipped to the screen: at y = -3 the 16 rows of the pointer come down to rows 0 to 12.
        for (int y = std::max(0, p.y); y < std::min(screen_height, p.y + pointer_height); ++y)
            changes_.mark_row(y, screen_width);
    }
    shown_pointer_ = now;
    return true;
}

// Compares cells, colours and cursor with what was last shown and marks whole text rows, each
// text_cell_height picture rows high.
bool Presenter::collect_text()
{
    const Video& v = video();
    const Dac& d = dac();
    const bool all = !have_shown_;
    // The text colours whose DAC entries changed, as a mask of the 16.
    unsigned changed_colours = 0;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t e = text_colour_entry[i];
        if (std::memcmp(shown_dac_[e], d.rgb[e], 3) != 0) changed_colours |= 1u << i;
    }
    // The whole DAC is copied though only the text entries were compared. Nothing is lost for mode
    // 19, because the switch to it takes every entry as stale.
    std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
    ShownCursor cursor{};
    cursor.shown = v.cursor_row >= 0 && v.cursor_row < text_rows && v.cursor_column >= 0 &&
                   v.cursor_column < text_columns &&
                   cursor_lines(v.cursor_start, v.cursor_end, cursor.first, cursor.last);
    if (cursor.shown) {
        cursor.column = v.cursor_column;
        cursor.row = v.cursor_row;
    }
    bool any = all;
    changes_.clear();
    for (int row = 0; row < text_rows; ++row) {
        const TextCell* cells = &v.text[std::size_t(row * text_columns)];
        TextCell* shown = &shown_text_[std::size_t(row * text_columns)];
        bool changed = all;
        unsigned uses = 0;
        for (int column = 0; column < text_columns; ++column) {
            if (cells[column].chr != shown[column].chr || cells[column].attr != shown[column].attr)
                changed = true;
            // The low four bits of the attribute are the foreground and bits 4 to 6 the
            // background; bit 7 is left out. Attribute 0x1F uses colours 15 and 1, giving the mask
            // 0x8002.
            uses |= 1u << (cells[column].attr & 15) | 1u << ((cells[column].attr >> 4) & 7);
        }
        if (uses & changed_colours) changed = true;
        // A cursor that moves from row 3 to row 5 marks both: one to remove it, one to draw it.
        if (cursor != shown_cursor_ && ((cursor.shown && cursor.row == row) ||
                                        (shown_cursor_.shown && shown_cursor_.row == row)))
            changed = true;
        if (changed) {
            std::copy(cells, cells + text_columns, shown);
            changes_.mark_rows(row * text_cell_height, (row + 1) * text_cell_height,
                               text_dots_wide);
        }
        any = any || changed;
    }
    shown_cursor_ = cursor;
    have_shown_ = true;
    return any;
}

void Presenter::map_colours()
{
    const auto mapped = [this](std::uint32_t argb) {
        return map_ ? map_(argb, map_context_) : argb;
    };
    const bool dims = look_.filter == Filter::scanlines;
    if (overlay_) {
        const std::uint32_t* palette = overlay_->palette();
        for (int i = 0; i < Overlay::colour_count; ++i) overlay_colour_[i] = mapped(palette[i]);
    }
    if (text_) {
        text_colours(text_colour_);
        for (int i = 0; i < 16; ++i) {
            // The dimmed colour comes first, because the next line overwrites the unmapped colour
            // it is made from. Dimming is applied before the map throughout.
            if (dims) dim_text_colour_[i] = mapped(dimmed(text_colour_[i]));
            text_colour_[i] = mapped(text_colour_[i]);
        }
        return;
    }
    // Only the entries that changed since their colours were worked out.
    const bool every = stale_colours_[0] == ~0ull && stale_colours_[1] == ~0ull &&
                       stale_colours_[2] == ~0ull && stale_colours_[3] == ~0ull;
    const Dac& d = dac();
    for (int word = 0; word < 4; ++word) {
        // Visits the set bits from the lowest up; bits & (bits - 1) drops the one just handled.
        for (std::uint64_t bits = stale_colours_[word]; bits != 0; bits &= bits - 1) {
            const int i = word * 64 + std::countr_zero(bits);
            const std::uint32_t argb = argb_of(d.rgb[i]);
            if (dims) dim_colour_[i] = mapped(dimmed(argb));
            colour_[i] = mapped(argb);
        }
        stale_colours_[word] = 0;
    }
    // Black and white depend on the map and not on the DAC, and a new map makes every entry stale,
    // so partial changes can leave them alone.
    if (!every) return;
    black_ = mapped(0xFF000000u);
    white_ = mapped(0xFFFFFFFFu);
    dim_black_ = mapped(dimmed(0xFF000000u));
    dim_white_ = mapped(dimmed(0xFFFFFFFFu));
}

void Presenter::compose(int y, std::uint32_t* out) const
{
    compose(y, out, 0, width());
}

// The range limits the work for mode 19 only; a text row is composed whole. The overlay goes on
// last, over the picture and the pointer.
void Presenter::compose(int y, std::uint32_t* out, int from, int to) const
{
    if (text_)
        compose_text_row(y, text_colour_, out);
    else
        compose_row(y, colour_, black_, white_, out, from, to);
    if (overlay_ && overlay_->shown())
        overlay_->draw_row(y, width(), height(), overlay_colour_, out);
}

// The row at the scan-line filter's dimmed brightness, the overlay dimmed with it.
void Presenter::compose_dimmed(int y, std::uint32_t* out, int from, int to) const
{
    if (text_)
        compose_text_row(y, dim_text_colour_, out);
    else
        compose_row(y, dim_colour_, dim_black_, dim_white_, out, from, to);
    if (overlay_ && overlay_->shown()) {
        std::uint32_t colour[Overlay::colour_count];
        const std::uint32_t* palette = overlay_->palette();
        // Starts from the overlay's own palette, because overlay_colour_ already went through the
        // map and dimming has to come before it.
        for (int i = 0; i < Overlay::colour_count; ++i)
            colour[i] = map_ ? map_(dimmed(palette[i]), map_context_) : dimmed(palette[i]);
        overlay_->draw_row(y, width(), height(), colour, out);
    }
}

void Presenter::lay_out(int output_w, int output_h)
{
    output_w_ = output_w;
    output_h_ = output_h;
    lay_out_picture();
}

void Presenter::lay_out_picture()
{
    rect_ = picture_rect(output_w_, output_h_, width(), height(), look_);
    scaler_.lay_out(width(), height(), rect_.w, rect_.h);
    // Sized for a text row in either mode, since composing text fills the full width whatever
    // range was asked for.
    row_.resize(std::size_t(text_dots_wide));
}

// A rectangle drawn, joined to one of the last few that ends just above it with the same columns.
void Presenter::add_span(std::vector<LineSpan>& spans, const LineSpan& span)
{
    const std::size_t n = spans.size();
    // Looks at up to four of the latest spans and not just the last: when rows have two runs each,
    // the left and right spans alternate, and the one to extend is further back.
    for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
        LineSpan& s = spans[i - 1];
        if (s.first + s.count == span.first && s.x == span.x && s.w == span.w) {
            s.count += span.count;
            return;
        }
    }
    spans.push_back(span);
}

// The pitch is in bytes and the pixels are 32 bits wide. On return spans holds the rectangles of
// the output that were written.
void Presenter::draw(std::uint8_t* pixels, int pitch, bool all, std::vector<LineSpan>& spans)
{
    spans.clear();
    // A moved or resized picture leaves old pixels around it, so the whole output is cleared and
    // drawn again.
    if (rect_ != drawn_rect_) all = true;
    drawn_rect_ = rect_;
    auto line_at = [&](int line) {
        return reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(line) * pitch);
    };
    if (all) {
        const std::uint32_t black = map_ ? map_(0xFF000000u, map_context_) : 0xFF000000u;
        for (int line = 0; line < output_h_; ++line) std::fill_n(line_at(line), output_w_, black);
    }
    const int h = height();
    for (int y = 0; y < h; ++y) {
        if (!all && !changes_.changed(y)) continue;
        const int top = scaler_.first_line(y);
        // A picture row covers the lines up to where the next row begins. When the picture is
        // scaled down that can be none, and the row is skipped.
        const int lines = scaler_.first_line(y + 1) - top;
        if (lines == 0) continue;
        const int dim = look_.filter == Filter::scanlines ? dimmed_lines(lines) : 0;
        // The row's changed columns: one run, or two around a gap that stayed as it was.
        const bool gap = !all && changes_.gap_to(y) > changes_.gap_from(y);
        // Ends are exclusive. Changes from 10 to 200 with a gap from 50 to 150 give the runs 10-50
        // and 150-200; without a gap the second run is empty.
        const int runs[2][2] = {{all ? 0 : changes_.from(y), all   ? width()
                                                             : gap ? changes_.gap_from(y)
                                                                   : changes_.to(y)},
                                {gap ? changes_.gap_to(y) : 0, gap ? changes_.to(y) : 0}};
        // Of a mode-19 row only the dots of its runs are worked out.
        const int used_from = runs[0][0], used_to = std::max(runs[0][1], runs[1][1]);
        bool composed = false;
        for (const auto& run : runs) {
            const int dot_from = run[0], dot_to = run[1];
            if (dot_to <= dot_from) continue;
            const int x = scaler_.first_column(dot_from);
            const int w = scaler_.first_column(dot_to) - x;
            if (w <= 0) continue;
            const std::size_t bytes = std::size_t(w) * 4;
            // Composed once for both runs, and not at all if neither has any width in the output.
            if (!composed) compose(y, row_.data(), used_from, used_to);
            composed = true;
            std::uint32_t* first = line_at(rect_.y + top) + rect_.x;
            scaler_.scale_columns(row_.data(), first, dot_from, dot_to);
            for (int k = 1; k < lines - dim; ++k)
                std::memcpy(line_at(rect_.y + top + k) + rect_.x + x, first + x, bytes);
            add_span(spans, LineSpan{rect_.y + top, lines, rect_.x + x, w});
        }
        // Reuses row_ for the dimmed colours, so it has to wait until both runs are drawn at full
        // brightness. The spans added above already include these lines.
        if (dim > 0 && composed) {
            compose_dimmed(y, row_.data(), used_from, used_to);
            std::uint32_t* low = line_at(rect_.y + top + lines - dim) + rect_.x;
            for (const auto& run : runs) {
                const int dot_from = run[0], dot_to = run[1];
                if (dot_to <= dot_from) continue;
                const int x = scaler_.first_column(dot_from);
                const int w = scaler_.first_column(dot_to) - x;
                if (w <= 0) continue;
                scaler_.scale_columns(row_.data(), low, dot_from, dot_to);
                for (int k = lines - dim + 1; k < lines; ++k)
                    std::memcpy(line_at(rect_.y + top + k) + rect_.x + x, low + x,
                                std::size_t(w) * 4);
            }
        }
    }
    // The borders were filled as well, so one span for the whole output replaces those of the
    // rows.
    if (all) spans.assign(1, LineSpan{0, output_h_, 0, output_w_});
}

}  // namespace host
