// What a front end gives the host: a clock, a way to wait, input, and the picture shown.
#pragma once

#include <cstdint>
#include <memory>

namespace host {

class Frontend {
public:
    virtual ~Frontend() = default;
    virtual std::int64_t now_ns() = 0;
    // Waits until t; input that arrives meanwhile reaches the devices.
    virtual void sleep_until_ns(std::int64_t t_ns) = 0;
    // Takes input that has arrived; `idle` when the program is only polling and may yield.
    virtual void pump(bool idle) = 0;
    // A retrace start passed: show the screen through the DAC, as the display scans it out.
    virtual void present() = 0;
    virtual void mode_changed(std::uint8_t mode) = 0;
    // The text screen is shown by this front end (in its window) instead of the terminal.
    virtual bool shows_text() { return false; }
    // A real display with a pointing device, for the mouse driver's presence.
    virtual bool has_pointer_display() = 0;
    virtual double time_of_day_s() = 0;
    virtual void shutdown() = 0;
    // A program of the PC booted, and it ended: what the front end keeps for the running program
    // (the headless script's events and time limit) follows it.
    virtual void program_started() {}
    virtual void program_ended() {}
    // After shutdown(): false when a file the front end writes (a GIF) could not be written
    // whole, and the program must end with a failure.
    virtual bool outputs_written() { return true; }
    // A game on two machines waits for the other, which is late: a small sign shows meanwhile
    // where the front end has a picture.
    virtual void other_late(bool late) { (void)late; }
};

// The PC's front end: the one the PC powered on with (use_frontend). A device that asks for it
// before any program booted powers the PC on first, as DOS boots it (on_first_use).
Frontend& frontend();
// The front end in use, or null before the power-on and after the tests' reset.
Frontend* frontend_if_any();
void use_frontend(std::unique_ptr<Frontend> frontend);
// DOS's power-on, for a device that needs the front end before a program booted.
void on_first_use(void (*power_on)());
std::unique_ptr<Frontend> make_headless_frontend();
std::unique_ptr<Frontend> make_sdl_frontend();
// A game on two machines: `inner`, the machine's own front end, run in step with the other
// machine's (RUCKON_NET_HOST, RUCKON_NET_JOIN). Connects before it returns; with no game (no
// answer, a mismatch) it ends the program with one line and exit code 2.
std::unique_ptr<Frontend> make_net_frontend(std::unique_ptr<Frontend> inner, const char* program);
// The page's front end (host/web), the only one of the WebAssembly build.
std::unique_ptr<Frontend> make_web_frontend();

}  // namespace host
