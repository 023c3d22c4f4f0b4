// Time on the host: the retrace clock of mode 19, waits, input polls and the time of day.
#pragma once

#include <cstdint>

namespace host {

// 25.175 MHz pixel clock over 800 x 449 totals: 70.086 Hz, a period of 14.268 ms.
inline constexpr std::int64_t pixel_clock_hz = 25'175'000;
inline constexpr std::int64_t frame_dots = 800 * 449;
inline constexpr double retrace_rate_hz = double(pixel_clock_hz) / double(frame_dots);
inline constexpr double retrace_period_ms = 1000.0 / retrace_rate_hz;

// Start of retrace number k, in nanoseconds since the program started.
constexpr std::int64_t retrace_start_ns(std::int64_t k)
{
    // frame_dots * 1e9 / pixel_clock_hz, reduced: 359 200 000 000 / 25 175 ns a frame, taken
    // in two parts so that the product never overflows.
    constexpr std::int64_t num = frame_dots * 1'000'000;
    constexpr std::int64_t den = pixel_clock_hz / 1000;
    return k / den * num + k % den * num / den;
}
// The first retrace start strictly after t.
std::int64_t next_retrace_after_ns(std::int64_t t_ns);

// Nanoseconds since the program started, on the front end's clock.
std::int64_t now_ns();
// Returns at the start of the next vertical retrace; never spins.
void wait_retrace();
void delay_ms(std::uint32_t ms);
// Waits until t on the front end's clock, presenting the retraces that pass, as delay_ms does.
void wait_until_ns(std::int64_t t_ns);
// Called by every input poll: pumps the front end's events; a run of polls with no wait
// between them yields (headless: advances the virtual clock by a small step), so a loop that
// only polls neither burns a core nor stands still.
void input_poll();
// Seconds since midnight of the time of day, with its fraction.
double time_of_day_s();

// When the last present ended (the picture sent to the display), on the front end's clock; -1
// before the first.
std::int64_t last_present_ns();

// The poll counter back to 0 and no present yet, as at power-on.
void reset_clock();
// The polls since the last wait, which decide when a run of polls yields; kept with the
// machine's state.
int polls_since_wait();
void set_polls_since_wait(int polls);

// While the program runs again over frames the player has already seen (a game on two machines
// after a wrong guess of the other's input), the retraces that pass are silent: no observer of
// theirs runs and nothing is presented. The screen's changed rows wait for the next present.
void set_silent_retraces(bool silent);
bool silent_retraces();

// What the clock tells the parts above it. At every retrace start that passes while a program
// waits, the observers of each step run, the steps in this order and each step's observers in
// the order they registered; then the front end presents the picture.
enum class RetraceStep : std::uint8_t {
    resident_programs,  // the hooks of the programs that stay resident (the music player)
    recording,          // the readings so far go to the recording
    text_screen,        // the text screen drawn into the terminal
};
using RetraceObserver = void (*)();
// A part registers itself where it keeps its state, as a device registers its reset.
struct OnRetrace {
    OnRetrace(RetraceStep step, RetraceObserver observer);
};
// After every wait and every poll, where a running program can be asked to stop.
struct AfterWait {
    explicit AfterWait(void (*observer)());
};

}  // namespace host
