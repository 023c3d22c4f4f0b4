// The video adapter and its BIOS: mode 19 screen memory, the 80x25 text screen, the cursor,
// and the 8x8 character set that the BIOS draws text from in graphics modes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "screen_memory.h"

namespace host {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int screen_bytes = screen_width * screen_height;
static_assert(sizeof screen_memory == screen_bytes);
static_assert(screen_rows_changed.size() == screen_height);
inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

struct TextCell {
    std::uint8_t chr = ' ';
    std::uint8_t attr = 7;
};

struct Video {
    std::uint8_t mode = 3;
    // The 64 000 visible bytes: screen_memory.
    std::uint8_t* mem = screen_memory;
    std::array<TextCell, text_columns * text_rows> text{};
    // Something was written to the text screen since the last mode set.
    bool text_written = false;
    // Mode sets since power-on: a program that set a mode has drawn over what its parent showed.
    unsigned mode_sets = 0;
    // What is written went to standard output as it was written (console.h), so the end of the
    // program does not write the screen there again.
    bool text_on_stdout = false;
    // BIOS cursor of page 0, counted from 0.
    int cursor_column = 0;
    int cursor_row = 0;
    // Cursor shape in scan lines; a start above 15 hides it.
    int cursor_start = 6;
    int cursor_end = 7;
    // Rows of `mem` written since the window last took them: every writer of `mem` marks the
    // rows it changes, so that a present sends only those. The kit's inline pixel store marks
    // them too (screen_memory.h), so they live beside the bytes.
    static constexpr std::array<std::uint8_t, screen_height>& row_changed = screen_rows_changed;

    void mark_row_changed(int y) { row_changed[static_cast<unsigned>(y)] = 1; }
    void mark_rows_changed(int first, int last)
    {
        for (int y = first; y <= last; ++y) row_changed[static_cast<unsigned>(y)] = 1;
    }
    void mark_all_rows_changed() { row_changed.fill(1); }
    // Marks the rows of a byte range given by address; a range outside `mem` marks nothing.
    void mark_bytes_changed(const void* start, std::size_t count)
    {
        mark_screen_bytes_changed(start, count);
    }
};

Video& video();

// The code page 437 glyphs of the VGA's 8x8 character set; bit 7 of a row is its left pixel.
extern const std::uint8_t vga_font_8x8[256][8];
// The code page 437 glyphs of the VGA's 8x16 character set, the one its text mode draws.
extern const std::uint8_t vga_font_8x16[256][16];

// A part above the adapter that follows its mode (the terminal) registers itself where it keeps
// its state; at every mode set it runs after the front end has been told, in the order the parts
// registered.
struct OnModeSet {
    explicit OnModeSet(void (*observer)(std::uint8_t mode));
};

namespace bios {

// INT 10h function 00h: sets the mode, clears its memory, loads its default palette.
void set_mode(std::uint8_t mode);
// INT 10h function 0Fh.
std::uint8_t get_mode();
// INT 10h function 02h (page 0); column and row from 0.
void set_cursor(int column, int row);
// INT 10h function 01h.
void set_cursor_shape(int start_line, int end_line);
// INT 10h function 09h, once, at the cursor: in mode 19 the glyph's pixels in `color` and the
// rest of the 8x8 cell index 0; in mode 3 the character and its attribute.
void write_char(std::uint8_t chr, std::uint8_t color);

}  // namespace bios

}  // namespace host
