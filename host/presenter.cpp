// The shown picture of the PC's screen, its changed rows and its place in an output.
#include "presenter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dac.h"
#include "frontend.h"
#include "mouse.h"
#include "pointer.h"

namespace host {

namespace {

std::uint32_t argb_of(const std::uint8_t* rgb)
{
    return 0xFF000000u | std::uint32_t(dac_to_8bit(rgb[0])) << 16 |
           std::uint32_t(dac_to_8bit(rgb[1])) << 8 | dac_to_8bit(rgb[2]);
}

// The line-graphics characters, whose ninth dot repeats the eighth so that lines join.
bool joins_ninth_dot(std::uint8_t chr)
{
    return chr >= 0xC0 && chr <= 0xDF;
}

}  // namespace

void dac_colours(std::uint32_t* colour)
{
    const Dac& d = dac();
    for (int i = 0; i < 256; ++i) colour[i] = argb_of(d.rgb[i]);
}

// Text attributes hold colours 0 to 15, which reach the DAC through text_colour_entry rather than
// being DAC indices themselves.
void text_colours(std::uint32_t* colour)
{
    const Dac& d = dac();
    for (int i = 0; i < 16; ++i) colour[i] = argb_of(d.rgb[text_colour_entry[i]]);
}

// Writes colours at their own columns of out, not packed from its start. The pointer is drawn at
// whatever screen columns it covers, even outside [from, to), so out must have room for a whole
// row.
void compose_row(int y, const std::uint32_t* colour, std::uint32_t black, std::uint32_t white,
                 std::uint32_t* out, int from, int to)
{
    const std::uint8_t* row = video().mem + y * screen_width;
    for (int x = from; x < to; ++x) out[x] = colour[row[x]];
    if (!pointer_shown()) return;
    const int py = pointer_pixel_y();
    if (y < py || y >= py + pointer_height) return;
    const int px = pointer_pixel_x();
    const char* shape = pointer_shape[y - py];
    for (int x = 0; x < pointer_width; ++x) {
        const int sx = px + x;
        // The pointer may hang over either side of the screen: px = -3 skips the first three
        // columns of its shape.
        if (shape[x] == ' ' || sx < 0 || sx >= screen_width) continue;
        out[sx] = shape[x] == '#' ? black : white;
    }
}

void compose_rgb(std::uint32_t* out)
{
    std::uint32_t colour[256];
    dac_colours(colour);
    for (int y = 0; y < screen_height; ++y)
        compose_row(y, colour, 0xFF000000u, 0xFFFFFFFFu, out + y * screen_width);
}

bool cursor_lines(int start_line, int end_line, int& first, int& last)
{
    // On false, first and last are left as they were, which collect_text relies on to keep hidden
    // cursors equal.
    if (start_line < 0 || end_line < 0 || start_line > 15 || start_line > end_line) return false;
    first = start_line;
    last = std::min(end_line, 15);
    if (end_line <= 7) {
        // Cursor emulation: the CGA's 8-line shape in the 16-line cell, an underline staying
        // two lines at the bottom and a taller shape growing to the same bottom line.
        last = end_line * 2;
        first = start_line == end_line - 1 ? last - 1 : start_line * 2;
    }
    return true;
}

void compose_text_row(int y, const std::uint32_t* colour, std::uint32_t* out)
{
    const Video& v = video();
    const int row = y / text_cell_height;
    const int line = y % text_cell_height;
    int first = 0, last = -1;
    // The order of these tests matters: cursor_lines fills first and last before line is compared
    // with them.
    const bool cursor_here =
        row == v.cursor_row && v.cursor_column >= 0 && v.cursor_column < text_columns &&
        cursor_lines(v.cursor_start, v.cursor_end, first, last) && line >= first && line <= last;
    for (int column = 0; column < text_columns; ++column) {
        const TextCell& cell = v.text[row * text_columns + column];
        const std::uint32_t fg = colour[cell.attr & 15];
        // Three bits of background, so attribute bit 7 has no effect: 0x9F shows colour 15 on
        // colour 1.
        const std::uint32_t bg = colour[(cell.attr >> 4) & 7];
        std::uint32_t* dot = out + column * text_cell_width;
        if (cursor_here && column == v.cursor_column) {
            // The cursor covers all the dots of its cell on this line, the ninth included, in the
            // cell's own foreground colour.
            std::fill(dot, dot + text_cell_width, fg);
            continue;
        }
        const unsigned bits = vga_font_8x16[cell.chr][line];
        // Bit 7 of the font byte is the leftmost dot.
        for (int x = 0; x < 8; ++x) dot[x] = (bits & (0x80u >> x)) ? fg : bg;
        dot[8] = joins_ninth_dot(cell.chr) && (bits & 1) ? fg : bg;
    }
}

void compose_text_rgb(std::uint32_t* out)
{
    std::uint32_t colour[16];
    text_colours(colour);
    for (int y = 0; y < text_dots_high; ++y) compose_text_row(y, colour, out + y * text_dots_wide);
}

namespace {

// The largest rectangle of frame_w:frame_h that fits, at least one pixel each way.
PictureRect fitted(int output_w, int output_h, int frame_w, int frame_h)
{
    PictureRect r{};
    // Compares the two shapes by cross products, in 64 bits so that large sizes cannot overflow. A
    // 4:3 frame in 1920x1080 gives 5760 against 4320, so the height is the limit and the width is
    // 1080 * 4 / 3 = 1440.
    if (std::int64_t(output_w) * frame_h <= std::int64_t(output_h) * frame_w) {
        r.w = output_w;
        r.h = static_cast<int>(std::int64_t(output_w) * frame_h / frame_w);
    } else {
        r.h = output_h;
        r.w = static_cast<int>(std::int64_t(output_h) * frame_w / frame_h);
    }
    // The division can round down to 0, as for a 4:3 frame in a 1x1 output. lay_out_picture
    // divides by both sizes, so neither may be 0.
    r.w = std::max(1, r.w);
    r.h = std::max(1, r.h);
    return r;
}

}  // namespace

PictureRect picture_rect(int output_w, int output_h, int picture_w, int picture_h, const Look& look)
{
    const bool square = look.aspect == Aspect::square;
    const int frame_w = square ? picture_w : frame_width;
    const int frame_h = square ? picture_h : frame_height;
    // The largest whole scale that fits both ways: a 640x480 frame in 1920x1080 gives min(3, 2) =
    // 2, so 1280x960 at 320, 60. It is 0 when the output is smaller than the frame, and the
    // picture is then fitted instead.
    const int scale = std::min(output_w / frame_w, output_h / frame_h);
    PictureRect r{};
    if (look.scale == Scale::integer && scale >= 1) {
        r.w = frame_w * scale;
        r.h = frame_h * scale;
    } else {
        r = fitted(output_w, output_h, frame_w, frame_h);
    }
    r.x = (output_w - r.w) / 2;
    r.y = (output_h - r.h) / 2;
    return r;
}

PictureRect picture_rect(int output_w, int output_h)
{
    return picture_rect(output_w, output_h, frame_width, frame_height, Look{});
}

// The context is kept as a plain pointer and handed to the map on later calls, so it must stay
// valid as long as the map is set. Clearing have_shown_ makes the next collect take the whole
// picture as changed and work its colours out again.
void Presenter::set_colour_map(MapColour map, void* context)
{
    map_ = map;
    map_context_ = context;
    have_shown_ = false;
}

void Presenter::set_look(const Look& look)
{
    if (look == look_) return;
    look_ = look;
    // This also gets the dimmed colours built when scan lines are turned on: map_colours skips
    // them under other filters, and a full collect_screen marks the whole palette stale.
    have_shown_ = false;
    if (output_w_ > 0) lay_out_picture();
}

// The overlay is not owned and must outlive its use here; null removes it. Clearing have_shown_
// gets the rows under the former overlay drawn again.
void Presenter::set_overlay(const Overlay* overlay)
{
    overlay_ = overlay;
    overlay_was_shown_ = false;
    shown_overlay_ = 0;
    have_shown_ = false;
}

// Finds what changed since the last call and records it in the dirty rows and columns that draw
// reads; returns whether anything did. Call it before draw. A row stays dirty until the next
// collect resets it, not until it is drawn.
bool Presenter::collect()
{
    // Mode 19 is the 320x200 graphics screen with 256 colours; other modes are shown as text.
    const bool text_now = video().mode != 19;
    if (text_now != text_) {
        text_ = text_now;
        // The two modes keep separate copies of what was shown, and the one being returned to is
        // out of date, so nothing is compared with it.
        have_shown_ = false;
        if (output_w_ > 0) lay_out_picture();
    }
    bool any = text_ ? collect_text() : collect_screen();
    // Must follow the collecting, which marks the palette entries that need new colours.
    map_colours();
    if (overlay_) {
        const bool shown = overlay_->shown();
        // The revision counts only while the overlay is shown: drawing in a hidden one costs
        // nothing, and showing it later is itself a change. This comes after the screen or text is
        // collected, because those reset the rows' marks.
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
    // The overlay may name rows outside the picture; those have no marks to set.
    first = std::max(first, 0);
    end = std::min(end, height());
    for (int y = first; y < end; ++y) mark_row(y);
    overlay_was_shown_ = overlay_->shown();
    shown_overlay_ = overlay_->revision();
}

namespace {

// The DAC entries that differ between two tables, as a mask of the 256: compared eight bytes
// at a time, an entry for each byte that differs.
std::array<std::uint64_t, 4> changed_entries(const std::uint8_t (&was)[256][3],
                                             const std::uint8_t (&is)[256][3])
{
    std::array<std::uint64_t, 4> changed{};
    const auto* a = &was[0][0];
    const auto* b = &is[0][0];
    // The tables are 768 bytes, which is 96 steps of eight with no remainder to handle.
    for (int at = 0; at < 256 * 3; at += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        for (std::uint64_t differ = x ^ y; differ != 0; differ &= differ - 1) {
            // On a little-endian machine the lowest differing bit lies in the first differing
            // byte. With at = 16 and bit 10 set, that is byte 16 + 1 = 17, and 17 / 3 = entry 5.
            // Several differing bits of one entry just set the same mask bit again.
            const int entry = (at + std::countr_zero(differ) / 8) / 3;
            changed[std::size_t(entry >> 6)] |= 1ull << (entry & 63);
        }
    }
    return changed;
}

}  // namespace

// The rows that show a changed palette entry are drawn again: of each, the columns from the
// first dot showing one to the last, with those written. The rows are found through the rows
// each entry shows on, brought up to date here for the rows written since the last change.
void Presenter::collect_palette_change(const std::array<std::uint64_t, 4>& changed)
{
    // Added to the mask rather than replacing it, so that entries still waiting for map_colours
    // are kept.
    for (int i = 0; i < 4; ++i) stale_colours_[i] |= changed[i];
    // rows_showing_ may be read only after this, as rows written since their last count are still
    // listed under their old colours.
    for (int y = 0; y < screen_height; ++y)
        if (!row_uses_valid_[std::size_t(y)]) take_row_uses(y);
    std::array<std::uint64_t, screen_height / 64 + 1> rows{};
    int changed_count = 0;
    for (int i = 0; i < 4; ++i) {
        changed_count += std::popcount(changed[std::size_t(i)]);
        for (std::uint64_t bits = changed[std::size_t(i)]; bits != 0; bits &= bits - 1) {
            const auto& shown_on = rows_showing_[std::size_t(i * 64 + std::countr_zero(bits))];
            for (std::size_t w = 0; w < rows.size(); ++w) rows[w] |= shown_on[w];
        }
    }
    // Colour 130 is bit 2 of word 2.
    const auto shows_changed = [&changed](std::uint8_t c) {
        return ((changed[c >> 6] >> (c & 63)) & 1) != 0;
    };
    for (std::size_t w = 0; w < rows.size(); ++w)
        for (std::uint64_t bits = rows[w]; bits != 0; bits &= bits - 1) {
            const int y = int(w * 64) + std::countr_zero(bits);
            // The copy of the screen is read, not video memory. collect_screen has already brought
            // it up to date, so the dots match the row uses counted above.
            const std::uint8_t* row = shown_mem_.data() + y * screen_width;
            // A few changed entries (a colour pulsing) are looked for one at a time, from each
            // end of the row; many (a fade) by the dots, which soon meet one.
            int from = screen_width, to = 0;
            if (changed_count <= few_changed_colours) {
                const auto& uses = row_uses_[std::size_t(y)];
                for (int i = 0; i < 4; ++i)
                    for (std::uint64_t c = changed[std::size_t(i)] & uses[std::size_t(i)]; c != 0;
                         c &= c - 1) {
                        const int colour = i * 64 + std::countr_zero(c);
                        const void* first = std::memchr(row, colour, screen_width);
                        if (!first) continue;
                        const void* last = memrchr(row, colour, screen_width);
                        from = std::min(
                            from, static_cast<int>(static_cast<const std::uint8_t*>(first) - row));
                        to = std::max(
                            to, static_cast<int>(static_cast<const std::uint8_t*>(last) - row) + 1);
                    }
            } else {
                from = 0;
                to = screen_width;
                while (from < screen_width && !shows_changed(row[from])) ++from;
                // This loop needs no lower bound: the one before it found a changed dot, and that
                // stops it at the latest.
                if (from < screen_width)
                    while (!shows_changed(row[to - 1])) --to;
            }
            if (from >= to) continue;
            // The row may already have changed dots, and the two ranges are joined into one: 10 to
            // 20 and 50 to 60 become 10 to 60.
            if (dirty_[std::size_t(y)]) {
                from = std::min<int>(from, dirty_from_[std::size_t(y)]);
                to = std::max<int>(to, dirty_to_[std::size_t(y)]);
            }
            dirty_[std::size_t(y)] = 1;
            dirty_from_[std::size_t(y)] = static_cast<std::int16_t>(from);
            dirty_to_[std::size_t(y)] = static_cast<std::int16_t>(to);
            // The gap is dropped because its bytes stayed the same but may now show a changed
            // colour.
            gap_from_[std::size_t(y)] = gap_to_[std::size_t(y)] = 0;
        }
}

// The palette entries row y shows, and the rows each entry shows on, as the row is now.
void Presenter::take_row_uses(int y)
{
    const std::uint8_t* row = shown_mem_.data() + y * screen_width;
    std::array<std::uint64_t, 4> uses{};
    for (int x = 0; x < screen_width; ++x) uses[row[x] >> 6] |= 1ull << (row[x] & 63);
    // An invalid row still holds the uses it was last counted with. They are needed here, since
    // they tell which bits of rows_showing_ are set for this row.
    auto& had = row_uses_[std::size_t(y)];
    const std::uint64_t row_bit = 1ull << (y & 63);
    for (int i = 0; i < 4; ++i)
        for (std::uint64_t flip = had[std::size_t(i)] ^ uses[std::size_t(i)]; flip != 0;
             flip &= flip - 1)
            rows_showing_[std::size_t(i * 64 + std::countr_zero(flip))][std::size_t(y >> 6)] ^=
                row_bit;
    had = uses;
    row_uses_valid_[std::size_t(y)] = true;
}

bool Presenter::collect_screen()
{
    Video& v = video();
    const bool all = !have_shown_;
    bool any = all;
    dirty_.fill(0);
    // With nothing valid to compare with, the whole screen is marked and copied, and each row's
    // palette uses are counted again when next needed.
    if (all) {
        for (int y = 0; y < screen_height; ++y) mark_row(y);
        std::memcpy(shown_mem_.data(), v.mem, screen_bytes);
        row_uses_valid_.fill(false);
    }
    for (int y = 0; !all && y < screen_height; ++y) {
        // A row written back as it was (a sprite erased and drawn again) is not drawn.
        if (!v.row_changed[y]) continue;
        const std::uint8_t* row = v.mem + y * screen_width;
        std::uint8_t* shown = shown_mem_.data() + y * screen_width;
        // Past this test at least one byte differs, so the two searches below stop without
        // checking the row's bounds.
        if (std::memcmp(shown, row, screen_width) == 0) continue;
        // Only the columns from the first byte that differs to the last, less the longest run
        // between them that stayed as it was, where it is long (two paddles' rows).
        int from = 0, to = screen_width;
        while (shown[from] == row[from]) ++from;
        while (shown[to - 1] == row[to - 1]) --to;
        dirty_[y] = 1;
        dirty_from_[y] = static_cast<std::int16_t>(from);
        dirty_to_[y] = static_cast<std::int16_t>(to);
        gap_from_[y] = gap_to_[y] = 0;
        int gap = 0, gap_at = 0;
        // Counts runs of unchanged bytes strictly between the first and last changed ones. If the
        // range is 10 to 100 and columns 30 to 79 stayed, run reaches 50 at x = 79, so gap_at is
        // 79 + 1 - 50 = 30 and the gap ends before 80.
        for (int x = from + 1, run = 0; x < to; ++x) {
            run = shown[x] == row[x] ? run + 1 : 0;
            if (run > gap) {
                gap = run;
                gap_at = x + 1 - run;
            }
        }
        // A shorter gap is left inside the range and drawn with it.
        if (gap >= min_gap) {
            gap_from_[y] = static_cast<std::int16_t>(gap_at);
            gap_to_[y] = static_cast<std::int16_t>(gap_at + gap);
        }
        // Copied after the gap search, which still needs the old bytes.
        std::memcpy(shown, row, screen_width);
        row_uses_valid_[y] = false;
        any = true;
    }
    // Cleared after a full collect too, since the copy above has taken in whatever the flags stood
    // for.
    v.row_changed.fill(0);
    const Dac& d = dac();
    if (all) {
        std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
        // All four words full is also what tells map_colours to work out black and white again.
        std::fill(std::begin(stale_colours_), std::end(stale_colours_), ~0ull);
    } else if (std::memcmp(shown_dac_, d.rgb, sizeof shown_dac_) != 0) {
        any = true;
        // Compared before the copy below, which overwrites the old table. It also needs the rows'
        // copies and marks from the loop above.
        collect_palette_change(changed_entries(shown_dac_, d.rgb));
        std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
    }
    have_shown_ = true;
    // collect_pointer is called first on purpose: with any on the left, a change elsewhere would
    // skip it and leave the pointer's old rows unmarked.
    return collect_pointer() || any;
}

bool Presenter::collect_pointer()
{
    const ShownPointer now{pointer_shown(), pointer_pixel_x(), pointer_pixel_y()};
    const bool was_drawn = shown_pointer_.shown;
    // A pointer hidden both times is no change, wherever it has moved meanwhile.
    if (now.shown == was_drawn &&
        (!now.shown || (now.x == shown_pointer_.x && now.y == shown_pointer_.y)))
        return false;
    // Both places are marked: the old rows to wipe the pointer away, the new ones to draw it. The
    // rows are clipped to the screen, as the pointer may stand partly off it.
    for (const ShownPointer& p : {shown_pointer_, now}) {
        if (!p.shown) continue;
        for (int y = std::max(0, p.y); y < std::min(screen_height, p.y + pointer_height); ++y)
            mark_row(y);
    }
    shown_pointer_ = now;
    return true;
}

bool Presenter::collect_text()
{
    const Video& v = video();
    const Dac& d = dac();
    const bool all = !have_shown_;
    // The text colours whose DAC entries changed, as a mask of the 16.
    unsigned changed_colours = 0;
    // Only the 16 entries that text uses are compared; a change elsewhere in the DAC draws
    // nothing. The copy of the table must wait until after this loop.
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t e = text_colour_entry[i];
        if (std::memcmp(shown_dac_[e], d.rgb[e], 3) != 0) changed_colours |= 1u << i;
    }
    std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
    ShownCursor cursor{};
    cursor.shown = v.cursor_row >= 0 && v.cursor_row < text_rows && v.cursor_column >= 0 &&
                   v.cursor_column < text_columns &&
                   cursor_lines(v.cursor_start, v.cursor_end, cursor.first, cursor.last);
    // A hidden cursor keeps the default place and lines, so that two hidden ones compare equal and
    // moving it unseen draws nothing.
    if (cursor.shown) {
        cursor.column = v.cursor_column;
        cursor.row = v.cursor_row;
    }
    bool any = all;
    for (int row = 0; row < text_rows; ++row) {
        const TextCell* cells = &v.text[std::size_t(row * text_columns)];
        TextCell* shown = &shown_text_[std::size_t(row * text_columns)];
        bool changed = all;
        unsigned uses = 0;
        for (int column = 0; column < text_columns; ++column) {
            if (cells[column].chr != shown[column].chr || cells[column].attr != shown[column].attr)
                changed = true;
            // The colours the row shows, foreground and background, as a mask like
            // changed_colours: attribute 0x1F sets bits 15 and 1.
            uses |= 1u << (cells[column].attr & 15) | 1u << ((cells[column].attr >> 4) & 7);
        }
        if (uses & changed_colours) changed = true;
        // A cursor that moved, changed shape or was hidden makes two rows change: the one it is on
        // and the one it was on.
        if (cursor != shown_cursor_ && ((cursor.shown && cursor.row == row) ||
                                        (shown_cursor_.shown && shown_cursor_.row == row)))
            changed = true;
        if (changed) std::copy(cells, cells + text_columns, shown);
        // Text is marked by the whole character row, at full width and without a gap. The marks
        // are written for unchanged rows too, which clears what the last collect left in these
        // arrays.
        std::fill_n(dirty_.begin() + row * text_cell_height, text_cell_height,
                    static_cast<std::uint8_t>(changed));
        std::fill_n(dirty_from_.begin() + row * text_cell_height, text_cell_height, 0);
        std::fill_n(gap_from_.begin() + row * text_cell_height, text_cell_height, 0);
        std::fill_n(gap_to_.begin() + row * text_cell_height, text_cell_height, 0);
        std::fill_n(dirty_to_.begin() + row * text_cell_height, text_cell_height,
                    static_cast<std::int16_t>(text_dots_wide));
        any = any || changed;
    }
    shown_cursor_ = cursor;
    have_shown_ = true;
    return any;
}

void Presenter::map_colours()
{
    const auto mapped = [this](std::uint32_t argb) {
        // Without a map the colours pass through as they are.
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
            // The dimmed colour is taken first, as the next line replaces text_colour_ with its
            // mapped value. Dimming comes before mapping here and in the other colour tables.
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
        for (std::uint64_t bits = stale_colours_[word]; bits != 0; bits &= bits - 1) {
            const int i = word * 64 + std::countr_zero(bits);
            const std::uint32_t argb = argb_of(d.rgb[i]);
            if (dims) dim_colour_[i] = mapped(dimmed(argb));
            colour_[i] = mapped(argb);
        }
        // Cleared once the word's colours are made, so the next call works out just the entries
        // that have changed again.
        stale_colours_[word] = 0;
    }
    // Black and white depend on the map and not on the DAC, so they are made again only when the
    // whole palette is stale, as after a full collect.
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

// The range limits only the mode-19 dots. A text row is composed whole and the overlay is given no
// range, so out must hold a full row. The overlay is drawn last and lies over the pointer.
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
    // Composed afresh from dimmed tables instead of dimming the finished row, whose colours have
    // already been through the map.
    if (text_)
        compose_text_row(y, dim_text_colour_, out);
    else
        compose_row(y, dim_colour_, dim_black_, dim_white_, out, from, to);
    if (overlay_ && overlay_->shown()) {
        std::uint32_t colour[Overlay::colour_count];
        const std::uint32_t* palette = overlay_->palette();
        // The overlay's dimmed colours are not kept in a table, so they are worked out for each
        // row composed this way.
        for (int i = 0; i < Overlay::colour_count; ++i)
            colour[i] = map_ ? map_(dimmed(palette[i]), map_context_) : dimmed(palette[i]);
        overlay_->draw_row(y, width(), height(), colour, out);
    }
}

// Must be called before draw, which needs the rectangle, the row buffer and the tables made here.
// Later changes of mode or look lay the picture out again for the same output size.
void Presenter::lay_out(int output_w, int output_h)
{
    output_w_ = output_w;
    output_h_ = output_h;
    lay_out_picture();
}

// Nearest-neighbour sampling at the pixels' centres.
void Presenter::lay_out_picture()
{
    rect_ = picture_rect(output_w_, output_h_, width(), height(), look_);
    const int w = width(), h = height();
    column_of_.resize(static_cast<std::size_t>(rect_.w));
    // The centre of output pixel x is x + 1/2, doubled to stay in whole numbers. Four picture
    // columns over ten pixels give 0 0 1 1 1 2 2 3 3 3.
    for (int x = 0; x < rect_.w; ++x)
        column_of_[std::size_t(x)] = static_cast<int>((2LL * x + 1) * w / (2LL * rect_.w));
    int row = 0;
    first_line_[0] = 0;
    // Row r fills the lines from first_line_[r] up to first_line_[r + 1]. When the picture
    // shrinks, a row that no line shows gets an empty range: four rows on two lines give 0 0 1 1
    // 2, so rows 0 and 2 are not seen.
    for (int line = 0; line < rect_.h; ++line) {
        const int shows = static_cast<int>((2LL * line + 1) * h / (2LL * rect_.h));
        while (row < shows) first_line_[std::size_t(++row)] = line;
    }
    while (row < h) first_line_[std::size_t(++row)] = rect_.h;
    row_.resize(std::size_t(text_dots_wide));
    // The first output column of each picture column (the end of the rectangle for w).
    first_column_.assign(std::size_t(w) + 1, rect_.w);
    // Goes from right to left so that the leftmost output pixel of each column is the one that
    // stays.
    for (int x = rect_.w - 1; x >= 0; --x)
        first_column_[std::size_t(column_of_[std::size_t(x)])] = x;
    // A column that no pixel shows takes the start of the column after it, which gives it a width
    // of 0. Four columns on two pixels give 0 0 1 1 2.
    for (int x = w - 1; x >= 0; --x)
        first_column_[std::size_t(x)] =
            std::min(first_column_[std::size_t(x)], first_column_[std::size_t(x) + 1]);
    // A whole step each way: each dot takes the same number of output pixels.
    step_ = rect_.w % w == 0 ? rect_.w / w : 0;
    // Checks that plain repetition matches the sampling at each pixel. Setting step_ to 0 ends the
    // loop before it could divide by it, and selects the per-pixel path in scale_columns.
    for (int x = 0; step_ > 0 && x < rect_.w; ++x)
        if (column_of_[std::size_t(x)] != x / step_) step_ = 0;
}

namespace {

// Writes count * step pixels at to. Neither pointer needs to be aligned, since the loads and
// stores are the unaligned kind.
template <int step>
void repeat_each(const std::uint32_t* from, int count, std::uint32_t* to)
{
    int x = 0;
#if defined(__SSE2__)
    // Four dots at a time, in 16-byte stores: each dot's colour spread over its step.
    for (; x + 4 <= count; x += 4, to += 4 * step) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        auto* o = reinterpret_cast<__m128i*>(to);
        if constexpr (step == 2) {
            // Dots a b c d become a a b b and then c c d d.
            _mm_storeu_si128(o, _mm_unpacklo_epi32(d, d));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(d, d));
        } else if constexpr (step == 3) {
            // The shuffle's arguments run from the highest lane to the lowest, so the three stores
            // hold a a a b, b b c c and c d d d.
            _mm_storeu_si128(o, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(o + 1, _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(o + 2, _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            // Four or more a dot: its colour in every lane, the last store ending at its end.
            const __m128i lanes[4] = {_mm_shuffle_epi32(d, 0x00), _mm_shuffle_epi32(d, 0x55),
                                      _mm_shuffle_epi32(d, 0xAA), _mm_shuffle_epi32(d, 0xFF)};
            for (int i = 0; i < 4; ++i) {
                std::uint32_t* dot = to + i * step;
                for (int k = 0; k + 4 <= step; k += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dot + k), lanes[i]);
                // The last store overlaps the one before instead of running into the next dot: for
                // step 6 the stores cover pixels 0 to 3 and 2 to 5. This needs a step of at least
                // 4; a step of 1 would write before the dot, and scale_columns copies that case
                // instead.
                if (step % 4 != 0)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dot + step - 4), lanes[i]);
            }
        }
    }
#endif
    // The up to three dots left over, or the whole row where SSE2 is not there.
    for (; x < count; ++x, to += step) {
        const std::uint32_t c = from[x];
        for (int k = 0; k < step; ++k) to[k] = c;
    }
}

}  // namespace

// Output columns [from, to) of the rectangle (those of picture columns [dot_from, dot_to))
// from one picture row into one output line: each dot repeated `step_` times where the scale
// is a whole step, else each output pixel taken from the column under its centre.
void Presenter::scale_columns(const std::uint32_t* row, std::uint32_t* out, int dot_from,
                              int dot_to) const
{
    const int count = dot_to - dot_from;
    row += dot_from;
    // out comes in as the left edge of the rectangle on its line, and the offset of the first dot
    // is added here, so callers must not add it themselves.
    out += first_column_[std::size_t(dot_from)];
    switch (step_) {
        case 1:
            std::memcpy(out, row, std::size_t(count) * 4);
            return;
        case 2:
            repeat_each<2>(row, count, out);
            return;
        case 3:
            repeat_each<3>(row, count, out);
            return;
        case 4:
            repeat_each<4>(row, count, out);
            return;
        case 5:
            repeat_each<5>(row, count, out);
            return;
        case 6:
            repeat_each<6>(row, count, out);
            return;
        case 9:
            repeat_each<9>(row, count, out);
            return;
        case 0: {
            // column_of_ counts from the start of the picture row, so the step past dot_from is
            // undone. out stays where it is, already at the first pixel to write.
            row -= dot_from;
            const int from = first_column_[std::size_t(dot_from)];
            const int to = first_column_[std::size_t(dot_to)];
            for (int x = from; x < to; ++x) *out++ = row[std::size_t(column_of_[std::size_t(x)])];
            return;
        }
        // Other whole steps, such as 7 or 8, have no version of their own and fill dot by dot.
        default:
            for (int x = 0; x < count; ++x, out += step_) std::fill_n(out, step_, row[x]);
            return;
    }
}

// A rectangle drawn, joined to one of the last few that ends just above it with the same columns.
void Presenter::add_span(std::vector<LineSpan>& spans, const LineSpan& span)
{
    const std::size_t n = spans.size();
    // Looks at the last four spans, newest first, because a row with a gap adds two: the left part
    // of the next row has to join the span before the last. Writing the test as i + 4 > n keeps
    // the unsigned values from going below 0.
    for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
        LineSpan& s = spans[i - 1];
        if (s.first + s.count == span.first && s.x == span.x && s.w == span.w) {
            s.count += span.count;
            return;
        }
    }
    spans.push_back(span);
}

// Draws the rows marked by the last collect, or everything if all is set, and lists the rectangles
// written in spans. pixels must hold output_h_ lines, pitch bytes apart and at least output_w_
// pixels wide.
void Presenter::draw(std::uint8_t* pixels, int pitch, bool all, std::vector<LineSpan>& spans)
{
    spans.clear();
    // A picture that moved or changed size leaves old pixels around it, so the whole output is
    // cleared and drawn.
    if (rect_ != drawn_rect_) all = true;
    drawn_rect_ = rect_;
    auto line_at = [&](int line) {
        return reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(line) * pitch);
    };
    if (all) {
        // Mapped here because black_ is made for mode 19 and not for text.
        const std::uint32_t black = map_ ? map_(0xFF000000u, map_context_) : 0xFF000000u;
        for (int line = 0; line < output_h_; ++line) std::fill_n(line_at(line), output_w_, black);
    }
    const int h = height();
    for (int y = 0; y < h; ++y) {
        if (!all && !dirty_[std::size_t(y)]) continue;
        const int top = first_line_[std::size_t(y)];
        const int lines = first_line_[std::size_t(y) + 1] - top;
        // In a shrunken picture some rows fall between the output lines.
        if (lines == 0) continue;
        const int dim = look_.filter == Filter::scanlines ? dimmed_lines(lines) : 0;
        // The row's changed columns: one run, or two around a gap that stayed as it was.
        const std::size_t r = std::size_t(y);
        // In a full draw the gap has to be ignored, since the pixels under it were just cleared to
        // black.
        const bool gap = !all && gap_to_[r] > gap_from_[r];
        // Changed columns 10 to 100 with a gap from 30 to 80 give the runs 10 to 30 and 80 to 100.
        // Without a gap the second run is 0 to 0 and is skipped.
        const int runs[2][2] = {{all ? 0 : dirty_from_[r], all   ? width()
                                                           : gap ? gap_from_[r]
                                                                 : dirty_to_[r]},
                                {gap ? gap_to_[r] : 0, gap ? dirty_to_[r] : 0}};
        // Of a mode-19 row only the dots of its runs are worked out.
        const int used_from = runs[0][0], used_to = std::max(runs[0][1], runs[1][1]);
        bool composed = false;
        for (const auto& run : runs) {
            const int dot_from = run[0], dot_to = run[1];
            if (dot_to <= dot_from) continue;
            const int x = first_column_[std::size_t(dot_from)];
            const int w = first_column_[std::size_t(dot_to)] - x;
            if (w <= 0) continue;
            const std::size_t bytes = std::size_t(w) * 4;
            // Composed once for both runs, and not at all when neither reaches an output pixel.
            if (!composed) compose(y, row_.data(), used_from, used_to);
            composed = true;
            std::uint32_t* first = line_at(rect_.y + top) + rect_.x;
            scale_columns(row_.data(), first, dot_from, dot_to);
            // The other bright lines are copies of the first, over this run's pixels only. first
            // is the rectangle's left edge, so x is added on both sides.
            for (int k = 1; k < lines - dim; ++k)
                std::memcpy(line_at(rect_.y + top + k) + rect_.x + x, first + x, bytes);
            // The span takes in the dimmed lines too, though they are written further down.
            add_span(spans, LineSpan{rect_.y + top, lines, rect_.x + x, w});
        }
        if (dim > 0 && composed) {
            // This overwrites row_, so it must wait until both runs of the bright lines have been
            // scaled from it.
            compose_dimmed(y, row_.data(), used_from, used_to);
            std::uint32_t* low = line_at(rect_.y + top + lines - dim) + rect_.x;
            for (const auto& run : runs) {
                const int dot_from = run[0], dot_to = run[1];
                if (dot_to <= dot_from) continue;
                const int x = first_column_[std::size_t(dot_from)];
                const int w = first_column_[std::size_t(dot_to)] - x;
                if (w <= 0) continue;
                scale_columns(row_.data(), low, dot_from, dot_to);
                for (int k = lines - dim + 1; k < lines; ++k)
                    std::memcpy(line_at(rect_.y + top + k) + rect_.x + x, low + x,
                                std::size_t(w) * 4);
            }
        }
    }
    // The clearing touched the whole output, so one span for all of it replaces those gathered row
    // by row.
    if (all) spans.assign(1, LineSpan{0, output_h_, 0, output_w_});
}

}  // namespace host
