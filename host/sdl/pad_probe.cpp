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

namespace {

void wait_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The game's recording, read as it grows: its frame, how many mouse readings it has, and how
// many readings came after its last reading of the clock.
class Recording {
public:
    explicit Recording(const char* path) : path_(path ? path : "") {}

    long frame() { return read(), frame_; }
    long mouse_readings() { return read(), mice_; }
    long after_clock() { return read(), after_clock_; }

    // Waits until `done` holds, for at most `most_ms`; false if it never did.
    template <typename Done>
    bool wait(Done done, int most_ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(most_ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            wait_ms(5);
        }
        return true;
    }

    // Until the game is `frames` frames on, or `most_ms` passed (a fade reads nothing, so its
    // frames go unrecorded).
    void frames(long frames, int most_ms)
    {
        const long from = frame();
        wait([&] { return frame() >= from + frames; }, most_ms);
    }

private:
    void read()
    {
        if (!in_.is_open()) {
            in_.open(path_);
            if (!in_.is_open()) return;
        }
        std::string line;
        while (true) {
            const int c = in_.get();
            if (c == EOF) {
                in_.clear();
                return;
            }
            if (c != '\n') {
                partial_ += static_cast<char>(c);
                continue;
            }
            line.swap(partial_);
            partial_.clear();
            take(line);
        }
    }

    // "FRAME NS KIND ..." lines; the header's lines start with a letter.
    void take(const std::string& line)
    {
        if (line.empty() || line[0] < '0' || line[0] > '9') return;
        frame_ = std::strtol(line.c_str(), nullptr, 10);
        const std::size_t kind = line.find(' ', line.find(' ') + 1);
        if (kind == std::string::npos) return;
        const std::string what = line.substr(kind + 1, line.find(' ', kind + 1) - kind - 1);
        if (what == "mouse") ++mice_;
        if (what == "clock")
            after_clock_ = 0;
        else if (after_clock_ >= 0)
            ++after_clock_;
    }

    std::string path_;
    std::ifstream in_;
    std::string partial_;
    long frame_ = 0, mice_ = 0, after_clock_ = -1;
};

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

    SDL_Joystick* joystick() const { return joystick_; }

    void detach()
    {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
    }

    // Held for `hold` frames, then let go for `gap` frames.
    void press(Recording& rec, SDL_GameControllerButton b, long hold = 8, long gap = 12)
    {
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        rec.frames(hold, 3000);
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        rec.frames(gap, 3000);
    }

    // In the pause the game reads the port over and over without waiting for a frame: held and
    // let go in real time.
    void press_in_pause(SDL_GameControllerButton b)
    {
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        wait_ms(200);
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        wait_ms(200);
    }

    void stick(Recording& rec, int value, long hold)
    {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
        rec.frames(hold, 5000);
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, 0);
        rec.frames(6, 2000);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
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
    SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_START, 1);  // pause
    rec.frames(4, 1000);
    SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_START, 0);
    wait_ms(500);
    pad.press_in_pause(SDL_CONTROLLER_BUTTON_START);  // and on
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
    pad.detach();
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread driver(drive);
    driver.detach();
    return paddle20::run(argc, argv, play_match);
}
