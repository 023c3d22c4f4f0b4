// The GIF format's LZW at 8 bits a pixel: codes 0-255 the pixels, 256 clear, 257 end, new
// strings from 258 up to 4095, codes written least significant bit first in 9 to 12 bits.
#include "host/gif_lzw.h"

#include <algorithm>

namespace host::gif_lzw {

namespace {

constexpr int clear_code = 256;
constexpr int end_code = 257;
constexpr int first_free = 258;
constexpr int max_code = 4095;

}  // namespace

void Encoder::clear_table()
{
    std::fill(slots_.begin(), slots_.end(), ~0u);
    if (frequent_ >= 0) {
        std::fill(frequent_next_.begin(), frequent_next_.end(), 0);
        run_top_ = 1;
        run_codes_[1] = static_cast<std::uint16_t>(frequent_);
    }
    next_code_ = first_free;
    bits_ = 9;
    limit_ = 1 << bits_;
}

void Encoder::begin(std::vector<std::uint8_t>& out, int frequent)
{
    out_ = &out;
    frequent_ = frequent;
    codes_.clear();
    current_ = -1;
    clear_table();
    shift_ = 0;
    shift_bits_ = 0;
    put(clear_code);
}

// Writes `code` in the current width; after it, the width grows once the next free code no
// longer fits in it.
inline void Encoder::put(int code)
{
    shift_ |= static_cast<std::uint32_t>(code) << shift_bits_;
    shift_bits_ += bits_;
    while (shift_bits_ >= 8) {
        codes_.push_back(static_cast<std::uint8_t>(shift_ & 0xFF));
        shift_ >>= 8;
        shift_bits_ -= 8;
    }
    if (next_code_ >= limit_ && code <= max_code) limit_ = 1 << ++bits_;
}

void Encoder::add(const std::uint8_t* pixels, std::size_t count)
{
    std::size_t i = 0;
    if (current_ < 0 && count > 0) {
        current_ = pixels[i++];
        run_ = current_ == frequent_ ? 1 : 0;
    }
    int current = current_;
    int run = run_;
    std::uint32_t* const slots = slots_.data();
    constexpr std::uint32_t mask = (1u << slot_bits) - 1;
    std::uint16_t* const next = frequent_next_.data();
    std::uint16_t* const run_codes = run_codes_.data();
    const int frequent = frequent_;
    // Writes the string matched so far, followed by `pixel`, which does not extend it: its code,
    // then the new string's (or a clear code once the table is full); `pixel` starts the next.
    const auto write_and_extend = [&](std::uint16_t* entry) {
        put(current);
        if (next_code_ >= max_code) {
            put(clear_code);
            clear_table();
            return false;
        }
        *entry = static_cast<std::uint16_t>(next_code_++);
        return true;
    };
    while (i < count) {
        if (pixels[i] == frequent) {
            if (run > 0) {
                // The string so far is `run` of the frequent pixel: the run of it ahead is
                // taken whole, up to the longest such string, a code written each time the run
                // outgrows it.
                std::size_t n = 1;
                while (i + n < count && pixels[i + n] == frequent) ++n;
                i += n;
                while (n > static_cast<std::size_t>(run_top_ - run)) {
                    n -= static_cast<std::size_t>(run_top_ - run) + 1;
                    current = run_codes[run_top_];
                    if (write_and_extend(&next[current])) run_codes[++run_top_] = next[current];
                    run = 1;
                }
                run += static_cast<int>(n);
                current = run_codes[run];
                continue;
            }
            // Along a string that is not the frequent pixel alone, its extensions are followed
            // in the direct table, a load a pixel.
            if (const std::uint16_t code = next[current]) {
                current = code;
                ++i;
                continue;
            }
            write_and_extend(&next[current]);
            current = frequent;
            run = 1;
            ++i;
            continue;
        }
        run = 0;
        const std::uint32_t key = static_cast<std::uint32_t>(current) << 8 | pixels[i];
        std::uint32_t at = (key * 2654435761u) >> (32 - slot_bits);
        std::uint32_t slot = slots[at];
        while ((slot >> 12) != key && slot != ~0u) slot = slots[at = (at + 1) & mask];
        if (slot != ~0u) {
            current = static_cast<int>(slot & 0xFFF);
            ++i;
            continue;
        }
        put(current);
        if (next_code_ >= max_code) {
            put(clear_code);
            clear_table();
        } else {
            slots[at] = key << 12 | static_cast<std::uint32_t>(next_code_++);
        }
        current = pixels[i++];
    }
    current_ = current;
    run_ = run;
}

void Encoder::end()
{
    if (current_ >= 0) put(current_);
    put(end_code);
    if (shift_bits_ > 0) codes_.push_back(static_cast<std::uint8_t>(shift_ & 0xFF));
    shift_bits_ = 0;
    shift_ = 0;
    // The minimum code size, then the codes in sub-blocks of 255 bytes and the rest, then an
    // empty one.
    std::vector<std::uint8_t>& out = *out_;
    out.push_back(8);
    for (std::size_t at = 0; at < codes_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes_.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes_.begin() + static_cast<std::ptrdiff_t>(at),
                   codes_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    out_ = nullptr;
}

}  // namespace host::gif_lzw
