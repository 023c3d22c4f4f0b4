// The game played with a pad alone, SDL's virtual joystick plugged in as it runs: the pad
// chooses P1 KEYBOARD on EASY, 120 seconds a level, and starts a match, holds paddle 1 down with
// the stick until the computer has missed and then ends the match from the pause (or until the
// match is over), types a name into the hall of fame with the on-screen keyboard, leaves the table
// and leaves the game. No key or mouse event is sent: the pad is all there is.
//
// The match draws its serves from the time of day it reads at its start; the probe starts it in a
// hundredth of a second whose first serve paddle 1 wins, so the computer misses in the first
// rally rather than after as many serves as chance gives.
#include <SDL.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "mainloop.h"
#include "match.h"
#include "match_state.h"
#include "probe_pad.h"

namespace {

using probe::Recording;
using probe::wait_ms;

constexpr std::uint32_t hundredths_a_day = 8'640'000;

// A time of day in seconds as DOS hands it to the match: whole hundredths since midnight, the
// seed of its serves.
std::uint32_t hundredths(double seconds)
{
    return static_cast<std::uint32_t>(seconds * 100.0) % hundredths_a_day;
}

// The time of day as the window's front end reads it: the local wall clock.
double time_of_day_s()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec +
           static_cast<double>(now.tv_nsec) / 1e9;
}

// Whether the first serve of a match seeded with `seed` comes from the top toward the computer.
// That serve is paddle 1's point: the computer returns it to the bottom of the field, and paddle
// 1, held there, sends it back so steeply that the easy computer misses.
bool first_serve_scores(std::uint32_t seed)
{
    Coin coin;
    coin.seed(seed);
    const integer side = coin.draw();    // 0: from the top
    const integer toward = coin.draw();  // 0: toward the computer, on the right
    return side == 0 && toward == 0;
}

// The hundredth the match was started in, for the pad's thread; -1 while none was.
std::atomic<long> chosen_seed{-1};

// The match, started 2 ms into the next hundredth of a second whose first serve paddle 1 wins:
// its set-up reads the clock a few microseconds later, in the same hundredth. Should the wait
// overshoot its hundredth (a loaded machine), the next one is waited for, a few times.
MatchResult match_at_a_chosen_moment(const MatchSettings& settings)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const double now = time_of_day_s();
        const std::uint32_t from = hundredths(now);
        std::uint32_t ahead = 1;
        while (ahead < 1000 && !first_serve_scores((from + ahead) % hundredths_a_day)) ++ahead;
        const double into =
            now * 100.0 - static_cast<double>(static_cast<std::uint64_t>(now * 100.0));
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>((ahead - into) * 10000.0) + 2000));
        const std::uint32_t seed = (from + ahead) % hundredths_a_day;
        if (hundredths(time_of_day_s()) == seed) {
            chosen_seed = seed;
            return play_match(settings);
        }
    }
    chosen_seed = -1;
    return play_match(settings);
}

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
    // The match's one reading of the clock: the serves are the chosen ones, or left to chance.
    if (static_cast<long>(hundredths(rec.clock_seconds())) != chosen_seed)
        std::fprintf(stderr,
                     "osk_probe: the match did not start at the chosen moment: its "
                     "serves are left to chance\n");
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
    // 120 seconds a level: should the match not start at the chosen moment, each serve's side
    // is drawn at random, and only some rallies end in the computer's miss, so the longest level
    // gives it the most serves to miss one of.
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
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},  {SDL_CONTROLLER_BUTTON_A, 1},           // P
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},  {SDL_CONTROLLER_BUTTON_A, 1},           // Ö
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2}, {SDL_CONTROLLER_BUTTON_A, 1},           // A
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2}, {SDL_CONTROLLER_BUTTON_A, 1},           // D
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},  // to Enter
    };
    const long mice = rec.mouse_readings();
    for (const auto& step : plan) pad.press(step.button, step.times);
    // For a picture of the keyboard (tests/window/render_looks.sh): with OSK_PROBE_HOLD naming a
    // file, the pad makes it once the name is typed and Enter chosen, and waits up to a minute
    // for it to be gone before it types Enter.
    if (const char* hold = std::getenv("OSK_PROBE_HOLD"); hold && *hold) {
        std::ofstream{hold};
        for (int i = 0; i < 600 && std::ifstream(hold); ++i) wait_ms(100);
    }
    pad.press(SDL_CONTROLLER_BUTTON_A);  // Enter: the name goes in, and the keyboard goes
    // The table waits for a key or the mouse's button, and the name entry never reads the
    // mouse: a new mouse reading is the table up.
    if (!rec.wait([&] { return rec.mouse_readings() > mice; }, 60000)) {
        std::fprintf(stderr, "osk_probe: no hall of fame came after the name\n");
        return;
    }
    // The keyboard went with the name's Enter: A is the pad's own Enter, which leaves the table.
    pad.press(SDL_CONTROLLER_BUTTON_A);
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
    return paddle20::run(argc, argv, match_at_a_chosen_moment);
}
