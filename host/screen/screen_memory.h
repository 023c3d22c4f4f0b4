// Mode 19's screen memory as the kit's pixel routines and block moves reach it: the 64 000 bytes,
// the rows written since the window last took them, and the store and the mark that every pixel
// write and block move goes through, inline so that a pixel costs a store and a mark.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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

// Marks the rows of a byte range given by address; a range outside the screen marks nothing.
inline void mark_screen_bytes_changed(const void* start, std::size_t count)
{
    const auto base = reinterpret_cast<std::uintptr_t>(screen_memory);
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    if (count == 0 || first + count <= base || first >= base + sizeof screen_memory) return;
    const std::size_t from = first > base ? first - base : 0;
    const std::size_t to = std::min<std::size_t>(first + count - base, sizeof screen_memory) - 1;
    for (std::size_t y = from / 320; y <= to / 320; ++y) screen_rows_changed[y] = 1;
}

}  // namespace host
