// Mode 19's screen memory as the kit's pixel routines reach it: the 64 000 bytes, the rows
// written since the window last took them, and the one store that every pixel write goes
// through, inline so that a pixel costs a store and a mark.
#pragma once

#include <array>
#include <cstdint>

namespace host {

// Exactly the 320x200 visible bytes, row after row; a sanitizer sees any access past them.
extern std::uint8_t screen_memory[320 * 200];
// 1 for each row of screen_memory written since the window last took the rows.
extern std::array<std::uint8_t, 200> screen_rows_changed;

inline void write_screen_pixel(int x, int y, std::uint8_t value)
{
    screen_memory[y * 320 + x] = value;
    screen_rows_changed[static_cast<unsigned>(y)] = 1;
}

inline std::uint8_t read_screen_pixel(int x, int y)
{
    return screen_memory[y * 320 + x];
}

}  // namespace host
