// Mode 19's screen memory as the kit's pixel routines reach it: the 64 000 bytes, and the one
// store that every pixel write goes through, inline so that a pixel costs a store.
#pragma once

#include <cstdint>

namespace host {

// Exactly the 320x200 visible bytes, row after row; a sanitizer sees any access past them.
extern std::uint8_t screen_memory[320 * 200];

inline void write_screen_byte(int offset, std::uint8_t value)
{
    screen_memory[offset] = value;
}

inline std::uint8_t read_screen_byte(int offset)
{
    return screen_memory[offset];
}

}  // namespace host
