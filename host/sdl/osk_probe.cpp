// The game played with a pad alone, SDL's virtual joystick plugged in as it runs: the pad
// chooses P1 KEYBOARD on EASY and starts a match, holds paddle 1 down with the stick until the
// match is over, types a name into the hall of fame with the on-screen keyboard, leaves the
// table and leaves the game. No key or mouse event is sent: the pad is all there is.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

    // Held for many frames and spaced widely, so that a loaded machine sees each press.
    void press(SDL_GameControllerButton b, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            SDL_JoystickSetVirtualButton(joystick_, b, 1);
            wait_ms(150);
            SDL_JoystickSetVirtualButton(joystick_, b, 0);
            wait_ms(250);
        }
    }

    void stick(int value)
    {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Paddle 1 down at the bottom of the field all match long: from there it sends the CPU a ball
// it misses, so player 1 has a score for the hall of fame. The match is over when the trace
// has its `end` line (the trace is written out whole then); false if none came in time.
bool play(Pad& pad, const char* trace, int seconds)
{
    pad.stick(32767);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool over = false;
    while (!over && std::chrono::steady_clock::now() < until) {
        wait_ms(100);
        std::ifstream in(trace);
        for (std::string line; !over && std::getline(in, line);) over = line.rfind("end ", 0) == 0;
    }
    pad.stick(0);
    return over;
}

void drive(const char* trace)
{
    // The pad is plugged in once the menu shows.
    wait_ms(2500);
    Pad pad;
    if (!pad.attach()) {
        std::fprintf(stderr, "osk_probe: no virtual pad: %s\n", SDL_GetError());
        return;
    }
    wait_ms(300);
    using B = SDL_GameControllerButton;
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
    pad.press(SDL_CONTROLLER_BUTTON_A);  // P1 KEYBOARD
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
    pad.press(SDL_CONTROLLER_BUTTON_A, 2);  // NORMAL, HARD, EASY
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP, 4);
    pad.press(SDL_CONTROLLER_BUTTON_START);  // START
    if (!play(pad, trace, 150)) {
        std::fprintf(stderr, "osk_probe: the match did not end\n");
        return;
    }
    // Game over, then the name entry: Y shows the keyboard, which starts on Q.
    wait_ms(5000);
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    const struct {
        B button;
        int times;
    } plan[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},  {SDL_CONTROLLER_BUTTON_A, 1},  // P
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},  {SDL_CONTROLLER_BUTTON_A, 1},  // Ö
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2}, {SDL_CONTROLLER_BUTTON_A, 1},  // A
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2}, {SDL_CONTROLLER_BUTTON_A, 1},  // D
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
        {SDL_CONTROLLER_BUTTON_A, 1},  // Enter: the name goes in
    };
    for (const auto& step : plan) pad.press(step.button, step.times);
    wait_ms(3000);
    pad.press(SDL_CONTROLLER_BUTTON_A);  // Enter again: the table is left
    wait_ms(2500);
    pad.press(SDL_CONTROLLER_BUTTON_B);     // the keyboard hides
    pad.press(SDL_CONTROLLER_BUTTON_BACK);  // the menu's Esc: the game ends
    wait_ms(500);
    pad.detach();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* trace = std::getenv("RUCKON_TRACE");
    if (!trace || !*trace) {
        std::fprintf(stderr,
                     "osk_probe: RUCKON_TRACE names the trace the pad reads the ball from\n");
        return 2;
    }
    std::thread driver(drive, trace);
    driver.detach();
    return paddle20::run(argc, argv, play_match);
}
