// The PC's screen as the adapter shows it, row by row in 0xAARRGGBB: mode 19 through the DAC
// with the mouse pointer over it (compose_row in frontend.h), or the text screen drawn with the
// VGA's 8x16 character set in 9-dot cells through the DAC with the BIOS cursor.
#pragma once

#include <cstdint>

#include "host/dac.h"
#include "host/video.h"

namespace host {

inline constexpr int text_cell_width = 9;
inline constexpr int text_cell_height = 16;
inline constexpr int text_dots_wide = text_columns * text_cell_width;  // 720
inline constexpr int text_dots_high = text_rows * text_cell_height;    // 400

// The DAC entries that show the 16 text colours (the attribute controller's default palette).
inline constexpr std::uint8_t text_colour_entry[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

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
// A DAC entry's six-bit red, green and blue as 0xAARRGGBB.
inline std::uint32_t argb_of(const std::uint8_t* rgb)
{
    return 0xFF000000u | std::uint32_t(dac_to_8bit(rgb[0])) << 16 |
           std::uint32_t(dac_to_8bit(rgb[1])) << 8 | dac_to_8bit(rgb[2]);
}

// The shown picture: the screen through the DAC with the pointer over it, 0xAARRGGBB.
void compose_rgb(std::uint32_t* out);
// The 256 DAC entries as 0xAARRGGBB.
void dac_colours(std::uint32_t* colour);
// Row y (0..199) of the shown picture: 320 pixels through `colour` (only those in [from, to)),
// the pointer's outline in `black` and its body in `white`.
void compose_row(int y, const std::uint32_t* colour, std::uint32_t black, std::uint32_t white,
                 std::uint32_t* out, int from = 0, int to = 320);

}  // namespace host
