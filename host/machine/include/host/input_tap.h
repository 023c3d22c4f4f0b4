// Input on its way to the PC: whatever gives it (a front end, a headless script, the on-screen
// keyboard, a pad, the other machine of a game on two machines) delivers it here, once; it
// reaches the devices, unless a taker (the link of a game on two machines) holds it back and
// hands it to the devices later, on both machines at the same point of the program. The
// devices do not know the taker.
#pragma once

#include <cstdint>

namespace host {

// The input routines the givers call.
// A key went down (or repeated), and up.
void key_down(std::uint8_t make_code);
void key_up(std::uint8_t make_code);
// Every held key goes up, as when the window loses the keyboard.
void release_all_keys();
// A character for the BIOS queue with its scan code, without the port.
void queue_keystroke(std::uint8_t chr, std::uint8_t scan);
// A key pressed on the US keyboard: the port shows it and, unless it is a modifier, the BIOS
// queues its character (0 for keys without one).
void press_key(std::uint8_t make_code);
// Host pointer motion in screen pixels (320x200 units); absolute placement in driver units;
// a button.
void mouse_motion(double dx_pixels, double dy_pixels);
void mouse_place(int x, int y);
void mouse_button(int button, bool down);

namespace input_tap {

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
// Player 2 may be the computer (one player against it): a front end that steers by the picture's
// halves then steers player 1 from either.
enum class PlayerTwo : std::uint8_t { none, keyboard, mouse };
void set_player_two(PlayerTwo device, bool computer = false);
PlayerTwo player_two();
bool player_two_is_computer();

// Takes every input delivered; null gives it to the devices again.
using Taker = void (*)(const Input&);
void set_taker(Taker taker);

// Delivers an input: to the taker when there is one, otherwise to the devices.
void deliver(const Input& input);

// Gives an input to the devices, past the taker.
void give(const Input& input);

}  // namespace input_tap

}  // namespace host
