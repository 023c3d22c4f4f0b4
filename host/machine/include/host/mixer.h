// The Sound Blaster mixer: one register file per base port, kept in a small file of the user's
// private runtime directory, so that every program of the user shares it as they would share
// the card.
#pragma once

#include <cstdint>
#include <string>

namespace host {

inline constexpr std::uint8_t mixer_voice_volume = 0x04;
// What register 04h reads before anybody writes it: 0CCh, level 12 of 15 on both channels.
inline constexpr std::uint8_t mixer_voice_reset_value = 0xCC;

// The 256 registers of the card at `base` (220h, 240h, 260h, 280h), mapped from its file; null
// when `base` is no card's port or the runtime directory cannot be trusted.
volatile std::uint8_t* mixer_registers(std::uint16_t base);

// Where the register files live: $XDG_RUNTIME_DIR/ruckon, else ~/.cache/ruckon-runtime.
// Created with mode 0700; a folder with another owner or wider permissions is not used.
std::string mixer_directory();

// The mixer's ports: select at base + 4, data at base + 5. The select latch is this program's.
void mixer_out(std::uint16_t port, std::uint8_t value);
std::uint8_t mixer_in(std::uint16_t port);

}  // namespace host
