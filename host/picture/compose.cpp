// The screen composed as the adapter shows it: mode 19 with the pointer, the text screen.
#include "host/compose.h"

#include <algorithm>

#include "host/dac.h"
#include "host/frontend.h"
#include "host/mouse.h"
#include "pointer.h"

namespace host {

namespace {

// The line-graphics characters, whose ninth dot repeats the eighth so that lines join.
bool joins_ninth_dot(std::uint8_t chr)
{
    return chr >= 0xC0 && chr <= 0xDF;
}

}  // namespace

// Fills 256 entries from the DAC as it stands now; after a palette change the colours have to be
// fetched again before rows are composed.
void dac_colours(std::uint32_t* colour)
{
    const Dac& d = dac();
    for (int i = 0; i < 256; ++i) colour[i] = argb_of(d.rgb[i]);
}

// A text attribute names one of 16 colours, and each goes through text_colour_entry to its DAC
// entry, so colour needs room for only 16.
void text_colours(std::uint32_t* colour)
{
    const Dac& d = dac();
    for (int i = 0; i < 16; ++i) colour[i] = argb_of(d.rgb[text_colour_entry[i]]);
}

// out is the start of the row and is indexed by screen column, not from `from`. The pointer goes
// on last, over the picture, and is not limited to from and to, so out must have room for the
// whole row.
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
        // A space in the shape lets the picture show through. Dots beyond either edge are dropped:
        // with px at -3, the first three columns of the shape are skipped.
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
    // cursor_lines must come before the comparisons with line, as it fills in first and last.
    const bool cursor_here =
        row == v.cursor_row && v.cursor_column >= 0 && v.cursor_column < text_columns &&
        cursor_lines(v.cursor_start, v.cursor_end, first, last) && line >= first && line <= last;
    for (int column = 0; column < text_columns; ++column) {
        const TextCell& cell = v.text[row * text_columns + column];
        const std::uint32_t fg = colour[cell.attr & 15];
        // Only three bits choose the background, so attributes 0x1F and 0x9F both give colour 1
        // behind colour 15.
        const std::uint32_t bg = colour[(cell.attr >> 4) & 7];
        std::uint32_t* dot = out + column * text_cell_width;
        if (cursor_here && column == v.cursor_column) {
            std::fill(dot, dot + text_cell_width, fg);
            continue;
        }
        const unsigned bits = vga_font_8x16[cell.chr][line];
        // The font's highest bit is the leftmost dot.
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

}  // namespace host
