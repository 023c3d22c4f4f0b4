// Host keys to the PC keyboard's set-1 make codes.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace host {

// 0 for keys the PC keyboard does not have.
std::uint8_t set1_code(SDL_Scancode key);

}  // namespace host
