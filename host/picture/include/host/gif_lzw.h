// The image data of one GIF frame: its pixels packed by the format's LZW, 8 bits a pixel, as
// sub-blocks of at most 255 bytes, each after its length, ended by an empty one. The codes are
// the greedy ones, a clear code first and again whenever the table is full, so a frame comes
// out byte for byte as giflib packs it, in a fraction of the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::gif_lzw {

class Encoder {
public:
    // Starts a frame's data, appended to `out`. Strings extended by `frequent` (a pixel that
    // comes in long runs, such as a frame's transparent index; -1 for none) are found in a
    // direct table instead of the hashed one; the codes are the same either way.
    void begin(std::vector<std::uint8_t>& out, int frequent = -1);
    // The frame's next pixels, in order (a row at a time or all at once).
    void add(const std::uint8_t* pixels, std::size_t count);
    // Ends the frame's data: the last code, the end code and the empty block.
    void end();

private:
    void put(int code);

    std::vector<std::uint8_t>* out_ = nullptr;
    std::vector<std::uint8_t> codes_;  // the frame's codes packed, before the sub-blocks
    int current_ = -1;  // the code of the string matched so far, -1 before the first pixel
    int next_code_ = 0;
    int bits_ = 0;
    int limit_ = 0;  // 1 << bits_
    std::uint32_t shift_ = 0;
    int shift_bits_ = 0;
    void clear_table();

    // The table: each longer string's key (prefix code << 8 | pixel) in the high 20 bits of a
    // slot and its code in the low 12, open addressed, at most half full; small enough to stay
    // in the processor's nearest cache. A key of all ones never occurs (no prefix is code 4095),
    // so a slot of all ones is free.
    static constexpr int slot_bits = 13;
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1u << slot_bits, ~0u);
    // The code of each string followed by `frequent_`, 0 where there is none yet (no longer
    // string has a code below 258).
    int frequent_ = -1;
    std::vector<std::uint16_t> frequent_next_ = std::vector<std::uint16_t>(4096, 0);
    // The strings of the frequent pixel alone are in the table from 1 pixel up to `run_top_`
    // (each is added only after the one a pixel shorter), their codes in `run_codes_` by
    // length; `run_` is the length of the string matched so far if it is one of them, else 0.
    // A run of the frequent pixel is then taken a code at a time instead of a pixel at a time.
    int run_ = 0;
    int run_top_ = 1;
    std::vector<std::uint16_t> run_codes_ = std::vector<std::uint16_t>(4097, 0);
};

}  // namespace host::gif_lzw
