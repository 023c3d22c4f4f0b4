// The pad probes' common parts: SDL's virtual joystick as a game controller, and the game's
// recording (RUCKON_RECORD) read as it grows, so that a probe's plan waits on what the game has
// done rather than on the clock.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace probe {

inline void wait_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The game's recording, read as it grows: its frame, how many mouse readings it has, how many
// readings came after its last reading of the clock, and its runs: the stretches of play between
// the pauses of a fade (a fade reads nothing for a few dozen frames), each counted in the frames
// that have a reading. A loop that reads once a frame, as a match does once a pass, has one such
// frame a pass, however slow a loaded machine makes the passes.
class Recording {
public:
    explicit Recording(const char* path) : path_(path ? path : "") {}

    long frame() { return read(), frame_; }
    long mouse_readings() { return read(), mice_; }
    long after_clock() { return read(), after_clock_; }
    // The time of day in seconds the last reading of the clock gave; -1 before the first.
    double clock_seconds() { return read(), clock_seconds_; }
    // Finished runs so far, and the frames with a reading in the run `n` (counted from 0).
    long runs() { return read(), static_cast<long>(runs_.size()); }
    long run_frames(long n) { return read(), runs_.at(static_cast<std::size_t>(n)); }
    // Readings of one kind ("kbhit", "key", ...) so far.
    long readings(const std::string& kind) { return read(), counts_[kind]; }
    // Lines of one reading with its value ("port 96 25") so far: once one comes after a key's
    // press, the game has read that key.
    long lines_of(const std::string& reading) { return read(), lines_[reading]; }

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
        const long frame = std::strtol(line.c_str(), nullptr, 10);
        if (frame > frame_ + fade_frames) {
            runs_.push_back(run_frames_);
            run_frames_ = 0;
        }
        if (frame != frame_ || run_frames_ == 0) ++run_frames_;
        frame_ = frame;
        const std::size_t kind = line.find(' ', line.find(' ') + 1);
        if (kind == std::string::npos) return;
        const std::string what = line.substr(kind + 1, line.find(' ', kind + 1) - kind - 1);
        if (what == "mouse") ++mice_;
        ++counts_[what];
        const std::size_t repeat = line.find(" x", kind + 1);
        ++lines_[line.substr(kind + 1,
                             repeat == std::string::npos ? std::string::npos : repeat - kind - 1)];
        if (what == "clock") {
            after_clock_ = 0;
            clock_seconds_ = std::strtod(line.c_str() + kind + 1 + what.size(), nullptr);
        } else if (after_clock_ >= 0)
            ++after_clock_;
    }

    // More frames than this without a reading are a fade, not play.
    static constexpr long fade_frames = 8;

    std::string path_;
    std::ifstream in_;
    std::string partial_;
    long frame_ = 0, mice_ = 0, after_clock_ = -1, run_frames_ = 0;
    double clock_seconds_ = -1;
    std::map<std::string, long> counts_, lines_;
    std::vector<long> runs_;
};

// A virtual game controller with every axis and button.
class VirtualPad {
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

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Holds `button` until the game has read the keyboard port giving `code` (the key the button
// stands for), then lets it go until the game has read the key's release; false if either did
// not come within `most_ms`. For the pause, which reads the port over and over and lets no frame
// pass: a press counted in frames or milliseconds could come and go between two of its reads on
// a loaded machine, and it waits for each release before the next key.
inline bool hold_until_read(VirtualPad& pad, Recording& rec, SDL_GameControllerButton button,
                            int code, int most_ms)
{
    const auto read = [&](int value) {
        const std::string reading = "port 96 " + std::to_string(value);
        const long before = rec.lines_of(reading);
        return [&rec, reading, before] { return rec.lines_of(reading) > before; };
    };
    const auto pressed = read(code);
    const auto released = read(code | 0x80);
    SDL_JoystickSetVirtualButton(pad.joystick(), button, 1);
    const bool down = rec.wait(pressed, most_ms);
    SDL_JoystickSetVirtualButton(pad.joystick(), button, 0);
    return down && rec.wait(released, most_ms);
}

}  // namespace probe
