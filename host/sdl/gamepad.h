// Game controllers as the PC's keyboard: each pad's buttons and left stick press the keys the
// programs read, through the port and the BIOS queue, so a program sees only a keyboard; Y
// shows the on-screen keyboard, which the D-pad, A and B then drive.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>

#include "host/onscreen_keyboard.h"
#include "host/pad_buttons.h"
#include "host/settings.h"

namespace host {

// The key a button presses, or 0: the D-pad's up and down the arrows, A Enter, B and Back Esc,
// and Start Enter while the mouse pointer is shown (the menu) and P while it is hidden (a
// match, where P pauses and a second Start goes on).
std::uint8_t pad_button_key(SDL_GameControllerButton button, bool pointer_shown);
// The key a button presses with the player's bindings (RUCKON_PAD): the bound key, none, or
// the button's own.
std::uint8_t bound_button_key(int button, bool pointer_shown,
                              const std::array<std::uint8_t, pad_button_count>& binding);
// The key the left stick's vertical position holds down, or 0 near the middle.
std::uint8_t pad_stick_key(int value);

class Gamepads {
public:
    // Pads already connected arrive as events once started; later ones as they are plugged in.
    void start();
    void stop();
    // Takes a controller's event; false for any other event.
    bool event(const SDL_Event& e);
    // Some pad is open, whose state is read at every update.
    bool any_open() const { return !pads_.empty(); }
    // The on-screen keyboard the buttons drive while it shows (and Y shows and hides).
    void set_keyboard(OnScreenKeyboard* keyboard) { keyboard_ = keyboard; }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::uint8_t button_key[SDL_CONTROLLER_BUTTON_MAX]{};  // the key each held button pressed
        std::uint8_t stick_key = 0;
    };
    void release(Pad& pad);
    bool started_ = false;
    OnScreenKeyboard* keyboard_ = nullptr;
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace host
