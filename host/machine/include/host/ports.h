// The PC's I/O ports that the kit reaches: the DAC (3C7h-3C9h), input status 1 (3DAh), the
// keyboard controller's data port (60h) and the Sound Blaster mixer (base + 4, base + 5).
#pragma once

#include <cstdint>

namespace host {

void outb(std::uint16_t port, std::uint8_t value);
std::uint8_t inb(std::uint16_t port);
// The four writes that set one colour of the DAC (its index to the write-index port, then red,
// green and blue to the data port), done at once: the DAC ends as those writes leave it.
void out_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace host
