// The browser's keys and gamepads to the PC keyboard's set-1 make codes, as the window maps
// SDL's (host/sdl/keymap.cpp, host/sdl/gamepad.cpp).
#pragma once

#include <cstdint>

namespace host {

// The make code of a KeyboardEvent.code ("KeyA", "ArrowUp", ...), 0 for keys the PC lacks.
std::uint8_t web_set1_code(const char* code);

struct WebKeystroke {
    bool queued = false;
    std::uint8_t chr = 0;
};
// What the BIOS queues when a key goes down: nothing for Shift, Ctrl, Alt and the locks; else
// one keystroke whose character is what the key typed in the browser's layout (KeyboardEvent.key,
// when it is one character of code page 437), Enter, Esc, Backspace and Tab their control
// characters, and 0 for keys without a character. `location` 3 is the keypad.
WebKeystroke web_bios_keystroke(std::uint8_t code, const char* key, unsigned long location,
                                bool alt);

// The key a button of the standard gamepad mapping presses, or 0: the D-pad's up and down (12,
// 13) the arrows, A (0) Enter, B (1) and Back (8) Esc, and Start (9) Enter while the mouse
// pointer is shown and P while it is hidden.
std::uint8_t web_pad_button_key(int button, bool pointer_shown);
// The key the left stick's vertical axis (-1 up .. 1 down) holds down, or 0 near the middle.
std::uint8_t web_pad_stick_key(double value);

}  // namespace host
