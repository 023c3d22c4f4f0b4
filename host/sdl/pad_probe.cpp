// The game with a pad plugged in while it runs: SDL's virtual joystick, driven from a thread
// along a fixed plan in real time, so that a test sees the menu driven, a match on the keys
// steered and paused, and the game left, all from the pad.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "mainloop.h"
#include "match.h"

namespace {

void wait_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Pad {
public:
    bool attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ < 0) return false;
        joystick_ = SDL_JoystickOpen(index_);
        return joystick_ != nullptr;
    }

    void detach()
    {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
    }

    void press(SDL_GameControllerButton b, int hold_ms = 200)
    {
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        wait_ms(hold_ms);
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        wait_ms(300);
    }

    void stick(int value, int hold_ms)
    {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
        wait_ms(hold_ms);
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
        wait_ms(100);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

void drive()
{
    // The pad is plugged in once the menu shows. Presses are held for many frames and spaced
    // widely, so that a loaded machine (a sanitizer build beside other work) sees each one.
    wait_ms(2500);
    Pad pad;
    if (!pad.attach()) {
        std::fprintf(stderr, "pad_probe: no virtual pad: %s\n", SDL_GetError());
        return;
    }
    wait_ms(300);
    using B = SDL_GameControllerButton;
    for (B b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_UP,
                SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_START})
        pad.press(b);  // P1 KEYBOARD, then START
    wait_ms(1500);
    pad.stick(-32767, 500);
    pad.stick(32767, 700);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP, 400);
    pad.press(SDL_CONTROLLER_BUTTON_START);  // pause
    wait_ms(1000);
    pad.press(SDL_CONTROLLER_BUTTON_START);  // and on
    pad.stick(32767, 400);
    pad.press(SDL_CONTROLLER_BUTTON_B);  // the match ends
    wait_ms(1500);
    pad.press(SDL_CONTROLLER_BUTTON_A);  // the hall of fame's table
    wait_ms(1500);
    pad.press(SDL_CONTROLLER_BUTTON_BACK);  // the menu's Esc: the game ends
    wait_ms(500);
    pad.detach();
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread driver(drive);
    driver.detach();
    return paddle20::run(argc, argv, play_match);
}
