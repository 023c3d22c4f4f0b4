// The mouse pointer as the driver draws it: a DOS-style arrow, white with a black outline.
#pragma once

#include <cstdint>

namespace host {

inline constexpr int pointer_width = 11;
inline constexpr int pointer_height = 16;
// '#' outline (black), '.' body (white), ' ' transparent; the hot spot is the top-left pixel.
inline constexpr const char* pointer_shape[pointer_height] = {
    "#          ", "##         ", "#.#        ", "#..#       ", "#...#      ", "#....#     ",
    "#.....#    ", "#......#   ", "#.......#  ", "#........# ", "#.....#####", "#..#..#    ",
    "#.# #..#   ", "##  #..#   ", "#    #..#  ", "     ####  ",
};

}  // namespace host
