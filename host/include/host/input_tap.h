// The front ends' input on its way to the devices: a taker (the link of a game on two machines)
// can hold it back and hand it to the devices later, on both machines at the same point of the
// program.
#pragma once

#include <cstdint>

namespace host::input_tap {

struct Input {
    enum class Kind : std::uint8_t { press, down, up, queue, place, motion, button, release_all };
    Kind kind = Kind::press;
    int a = 0;              // a make code, a character, x, a button
    int b = 0;              // a make code, y, down
    double dx = 0, dy = 0;  // motion, screen pixels
};

// Which device player 2 of the running match steers with, as the game says when a match starts
// (the menu's P1 line): in a game on two machines the joining machine supplies it, and the host
// the other and everything outside a match. none outside a match.
enum class PlayerTwo : std::uint8_t { none, keyboard, mouse };
void set_player_two(PlayerTwo device);
PlayerTwo player_two();

// Takes every input the front ends give; null gives it to the devices again.
using Taker = void (*)(const Input&);
void set_taker(Taker taker);

// From the devices' input routines: true when the input was taken and must not act now.
bool taken(const Input& input);

// Gives an input to the devices, past the taker.
void give(const Input& input);

}  // namespace host::input_tap
