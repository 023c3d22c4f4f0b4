// Mode 19's screen memory as the kit's pixel routines and block moves reach it: the 64 000 bytes,
// the rows written since the window last took them, and the store and the mark that every pixel
// write and block move goes through, inline so that a pixel costs a store and a mark, and a run
// of pixels down a column a store a pixel and one mark for the run.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Stores `count` bytes down column x from row y, values[0] at the top, and marks those rows
// once for the run; the whole run lies on the screen.
inline void write_screen_column(int x, int y, const std::uint8_t* values, int count)
{
    std::uint8_t* at = screen_memory + y * 320 + x;
    for (int i = 0; i < count; ++i) at[i * 320] = values[i];
    std::fill_n(screen_rows_changed.begin() + y, count, std::uint8_t{1});
}

// `columns` runs of `count` bytes side by side from column x, run k's bytes from
// values + k * stride, stored row by row and marked once; the block lies on the screen.
inline void write_screen_columns(int x, int y, const std::uint8_t* values, int columns, int count,
                                 int stride)
{
    for (int r = 0; r < count; ++r) {
        std::uint8_t* at = screen_memory + (y + r) * 320 + x;
        for (int k = 0; k < columns; ++k) at[k] = values[k * stride + r];
    }
    std::fill_n(screen_rows_changed.begin() + y, count, std::uint8_t{1});
}

inline std::uint8_t read_screen_pixel(int x, int y)
{
    return screen_memory[y * 320 + x];
}

// Moves `count` bytes as memmove does; a short row (a sprite's width) is read whole before it
// is written, in a few fixed-size moves instead of a call.
inline void move_short_row(const std::uint8_t* from, std::uint8_t* to, std::size_t count)
{
    const auto pair = [&](auto word) {
        decltype(word) head, tail;
        std::memcpy(&head, from, sizeof word);
        std::memcpy(&tail, from + count - sizeof word, sizeof word);
        std::memcpy(to, &head, sizeof word);
        std::memcpy(to + count - sizeof word, &tail, sizeof word);
    };
    if (count > 16)
        std::memmove(to, from, count);
    else if (count >= 8)
        pair(std::uint64_t{});
    else if (count >= 4)
        pair(std::uint32_t{});
    else if (count >= 2)
        pair(std::uint16_t{});
    else if (count == 1)
        *to = *from;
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
