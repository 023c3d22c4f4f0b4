// Host keys to the PC keyboard's set-1 make codes.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>

namespace host {

// 0 for keys the PC keyboard does not have.
std::uint8_t set1_code(SDL_Scancode key);

// The code a host key sends with the player's bindings (RUCKON_KEYS, by the set-1 code of the
// key's place): its own when unbound (`bound` false), else the bound code, 0 for none.
std::uint8_t bound_code(SDL_Scancode key, const std::array<std::uint8_t, 128>& binding,
                        bool& bound);

// What the BIOS queues when a key goes down: nothing (Shift, Ctrl, Alt, the locks, keys the PC
// lacks), one keystroke with `chr`, or one whose character is the text the key types in the
// host's layout (`from_text`: letters, digits and punctuation, which the text event brings).
// One key is one keystroke: the keypad gives its digit under Num Lock and 0 without, the grey
// cursor keys 0, Ctrl with a letter its control code (Ctrl+A 1), Alt with any key 0 (but
// AltGr, the right Alt, types what the host's layout gives).
struct BiosKeystroke {
    bool queued = false;
    bool from_text = false;
    std::uint8_t chr = 0;
};
BiosKeystroke bios_keystroke(SDL_Scancode key, std::uint16_t modifiers);

}  // namespace host
