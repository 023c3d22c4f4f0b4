// The VGA's colour look-up table (DAC) behind its index and data ports.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint16_t dac_read_index_port = 0x3C7;
inline constexpr std::uint16_t dac_write_index_port = 0x3C8;
inline constexpr std::uint16_t dac_data_port = 0x3C9;

struct Dac {
    std::uint8_t rgb[256][3]{};  // six-bit red, green, blue
    std::uint8_t write_index = 0;
    std::uint8_t read_index = 0;
    int write_component = 0;
    int read_component = 0;

    void set_write_index(std::uint8_t index);
    void set_read_index(std::uint8_t index);
    // Keeps the low six bits; after blue the index moves on to the next entry.
    void write_data(std::uint8_t value);
    std::uint8_t read_data();
};

Dac& dac();

// Loads the default palette of a video mode into the DAC: mode 3 the 64-colour EGA palette in
// entries 0..63, mode 19 the VGA BIOS's 256-colour palette.
void load_default_palette(std::uint8_t mode);

// Six-bit DAC value to eight-bit colour.
constexpr std::uint8_t dac_to_8bit(std::uint8_t six_bit)
{
    return static_cast<std::uint8_t>((six_bit * 255 + 31) / 63);
}

}  // namespace host
