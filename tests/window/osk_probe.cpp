// The game played with a pad alone, SDL's virtual joystick plugged in as it runs: the pad
// chooses P1 KEYBOARD on EASY, 120 seconds a level, and starts a match, holds paddle 1 down with
// the stick until the computer has missed and then ends the match from the pause (or until the
// match is over), types a name into the hall of fame with the on-screen keyboard, leaves the table
// and leaves the game. No key or mouse event is sent: the pad is all there is.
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
    explicit Pad(Recording& rec) : rec_(rec) {}

    // Held and let go for 6 of the game's frames each, so that its event pump sees both
    // however loaded the machine is (the frames come slower with it), and for a moment at least
    // (or a second where the game records no frames).
    void press(SDL_GameControllerButton b, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            SDL_JoystickSetVirtualButton(joystick(), b, 1);
            wait_ms(40);
            rec_.frames(6, 1000);
            SDL_JoystickSetVirtualButton(joystick(), b, 0);
            wait_ms(60);
            rec_.frames(6, 1000);
        }
    }

    // Start (P) pauses the match; B, Esc in the pause, ends it with the scores kept.
    bool pause_and_leave()
    {
        return probe::hold_until_read(*this, rec_, SDL_CONTROLLER_BUTTON_START, 25, 5000) &&
               probe::hold_until_read(*this, rec_, SDL_CONTROLLER_BUTTON_B, 1, 5000);
    }

    void stick(int value)
    {
        SDL_JoystickSetVirtualAxis(joystick(), SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
    }

private:
    Recording& rec_;
};

bool trace_has_end(const char* trace)
{
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("end ", 0) == 0) return true;
    return false;
}

// Paddle 1 held at the bottom of the field: a serve toward it gets past it, but a ball it
// returns from there leaves so steeply that the easy computer, whose paddle trails the ball by
// 16 frames of its motion, misses it. That rally (serve, computer, paddle 1, the computer's miss)
// lasts 440 passes; the rallies that paddle 1 loses last 178 or 313. So once a run of play of
// more than 380 passes has ended in a fade, player 1 has a score: Start pauses the match and B,
// Esc in the pause, ends it with the scores kept. Should the level's clock run out first, the
// match ends by itself (the trace is written out whole then). True once the match is over;
// `runs` is then the recording's runs from before the fade that follows it.
bool play(Pad& pad, Recording& rec, const char* trace, int seconds, long& runs)
{
    pad.stick(32767);
    // The menu's run ends with the match's fade in: only the runs after it are rallies.
    if (!rec.wait([&] { return rec.after_clock() > 0; }, 30000)) return false;
    const long first = rec.runs();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool missed = false;
    while (!missed && std::chrono::steady_clock::now() < until) {
        wait_ms(20);
        runs = rec.runs();
        if (trace_has_end(trace)) {
            pad.stick(0);
            return true;
        }
        for (long n = first; !missed && n < rec.runs(); ++n) missed = rec.run_frames(n) > 380;
    }
    pad.stick(0);
    if (!missed) return false;
    runs = rec.runs();
    return pad.pause_and_leave();
}

void drive(const char* trace)
{
    // The pad is plugged in once the menu shows: when the game polls the mouse.
    Recording rec(std::getenv("RUCKON_RECORD"));
    if (!rec.wait([&] { return rec.mouse_readings() > 0; }, 60000)) {
        std::fprintf(
            stderr,
            "osk_probe: the menu did not come (RUCKON_RECORD names the game's recording)\n");
        return;
    }
    Pad pad(rec);
    if (!pad.attach()) {
        std::fprintf(stderr, "osk_probe: no virtual pad: %s\n", SDL_GetError());
        return;
    }
    wait_ms(300);
    rec.frames(10, 2000);
    using B = SDL_GameControllerButton;
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
    pad.press(SDL_CONTROLLER_BUTTON_A);  // P1 KEYBOARD
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
    pad.press(SDL_CONTROLLER_BUTTON_A, 2);  // NORMAL, HARD, EASY
    // 120 seconds a level: each serve's side is drawn at random, and only some rallies end in
    // the computer's miss, so the longest level gives it the most serves to miss one of.
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.press(SDL_CONTROLLER_BUTTON_A, 3);  // 60, 90, 120 SEC
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP, 5);
    pad.press(SDL_CONTROLLER_BUTTON_START);  // START
    long runs = 0;
    if (!play(pad, rec, trace, 200, runs)) {
        std::fprintf(stderr, "osk_probe: the match did not end\n");
        return;
    }
    // The match's fade out, then the name entry, the first to read after it, which asks the BIOS
    // whether a key was typed: Y shows the keyboard, which starts on Q.
    if (!rec.wait([&] { return rec.runs() > runs; }, 60000)) {
        std::fprintf(stderr, "osk_probe: no name entry came\n");
        return;
    }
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
    const long mice = rec.mouse_readings();
    for (const auto& step : plan) pad.press(step.button, step.times);
    // The table waits for a key or the mouse's button, and the name entry never reads the
    // mouse: a new mouse reading is the table up.
    if (!rec.wait([&] { return rec.mouse_readings() > mice; }, 60000)) {
        std::fprintf(stderr, "osk_probe: no hall of fame came after the name\n");
        return;
    }
    pad.press(SDL_CONTROLLER_BUTTON_A);  // Enter again: the table is left
    pad.press(SDL_CONTROLLER_BUTTON_B);  // the keyboard hides
    // The menu's Esc ends the game, and with it this process; pressed until it does, as the
    // menu may still be fading in (Esc at the table, were it still up, leaves it too).
    for (int i = 0; i < 40; ++i) {
        pad.press(SDL_CONTROLLER_BUTTON_BACK);
        wait_ms(500);
    }
    std::fprintf(stderr, "osk_probe: the game did not end on the menu's Esc\n");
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
