// The game with a pad plugged in while it runs: SDL's virtual joystick, driven from a thread
// along a fixed plan, so that a test sees the menu driven, a match on the keys steered and
// paused, and the game left, all from the pad. The plan waits on what the game has done, read
// from its recording (RUCKON_RECORD) as it is written: the menu is up once the game polls the
// mouse, a match takes input once it has read the time of day and then something more, and
// presses are held and spaced in the game's frames, so a loaded machine slows the plan with it.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "mainloop.h"
#include "match.h"
#include "probe_pad.h"

namespace {

using probe::Recording;
using probe::wait_ms;

class Pad : public probe::VirtualPad {
public:
    // Held for `hold` frames, then let go for `gap` frames.
    void press(Recording& rec, SDL_GameControllerButton b, long hold = 8, long gap = 12)
    {
        SDL_JoystickSetVirtualButton(joystick(), b, 1);
        rec.frames(hold, 3000);
        SDL_JoystickSetVirtualButton(joystick(), b, 0);
        rec.frames(gap, 3000);
    }

    void stick(Recording& rec, int value, long hold)
    {
        SDL_JoystickSetVirtualAxis(joystick(), SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
        rec.frames(hold, 5000);
        SDL_JoystickSetVirtualAxis(joystick(), SDL_CONTROLLER_AXIS_LEFTY, 0);
        rec.frames(6, 2000);
    }
};

void fail(const char* what)
{
    std::fprintf(stderr, "pad_probe: %s\n", what);
}

void drive()
{
    Recording rec(std::getenv("RUCKON_RECORD"));
    // The pad is plugged in once the menu shows.
    if (!rec.wait([&] { return rec.mouse_readings() > 0; }, 30000))
        return fail("the menu did not come up (is RUCKON_RECORD set?)");
    Pad pad;
    if (!pad.attach()) {
        std::fprintf(stderr, "pad_probe: no virtual pad: %s\n", SDL_GetError());
        return;
    }
    rec.frames(10, 2000);
    using B = SDL_GameControllerButton;
    for (B b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_UP,
                SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_START})
        pad.press(rec, b);  // P1 KEYBOARD, then START
    if (!rec.wait([&] { return rec.after_clock() > 0; }, 30000))
        return fail("the match did not start");
    pad.stick(rec, -32767, 35);
    pad.stick(rec, 32767, 49);
    pad.press(rec, SDL_CONTROLLER_BUTTON_DPAD_UP, 28);
    // Start is P: the pause, which waits for P's release, then for P again, and its release.
    if (!probe::hold_until_read(pad, rec, SDL_CONTROLLER_BUTTON_START, 25, 5000))
        return fail("the match did not read the pad's Start");
    wait_ms(500);
    if (!probe::hold_until_read(pad, rec, SDL_CONTROLLER_BUTTON_START, 25, 5000))
        return fail("the pause did not read the pad's Start");
    pad.stick(rec, 32767, 28);
    const long mice = rec.mouse_readings();
    pad.press(rec, SDL_CONTROLLER_BUTTON_B);  // the match ends
    wait_ms(1500);                            // its closing banner and fade read nothing
    pad.press(rec, SDL_CONTROLLER_BUTTON_A);  // the hall of fame's table
    // The menu again: it polls the mouse.
    if (!rec.wait([&] { return rec.mouse_readings() > mice; }, 30000))
        return fail("the menu did not come back");
    rec.frames(10, 2000);
    pad.press(rec, SDL_CONTROLLER_BUTTON_BACK);  // the menu's Esc: the game ends
    // Its closing page stays in the window until a button; pressed until this process ends.
    for (;;) {
        SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_B, 1);
        wait_ms(100);
        SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_B, 0);
        wait_ms(300);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread driver(drive);
    driver.detach();
    return paddle20::run(argc, argv, play_match);
}
