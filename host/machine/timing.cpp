// The retrace clock and the waits: the screen is presented at every retrace start that passes
// while the program waits, as a VGA scans it out.
#include "host/timing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/device_reset.h"
#include "host/frontend.h"
#include "host/readings.h"

namespace host {

namespace {

// Polls right after a wait are free: a frame loop that reads the mouse and the keys once a
// pass keeps its exact pace. A longer run of polls is a program waiting for input.
constexpr int free_polls = 8;

struct Clock {
    int consecutive_polls = 0;
    std::int64_t last_present_ns = -1;
    bool silent = false;
};

Clock& clock_state()
{
    static Clock state;
    return state;
}

constexpr std::size_t retrace_steps = static_cast<std::size_t>(RetraceStep::text_screen) + 1;

struct Observers {
    std::array<std::vector<RetraceObserver>, retrace_steps> retrace;
    std::vector<void (*)()> after_wait;
};

Observers& observers()
{
    static Observers o;
    return o;
}

void after_wait()
{
    for (void (*observer)() : observers().after_wait) observer();
}

// Retrace starts in (t0, t1]: present once if any passed.
void present_crossed(std::int64_t t0_ns, std::int64_t t1_ns)
{
    if (t1_ns <= t0_ns) return;
    if (next_retrace_after_ns(t0_ns) > t1_ns) return;
    if (clock_state().silent) return;
    for (const std::vector<RetraceObserver>& step : observers().retrace)
        for (RetraceObserver observer : step) observer();
    frontend().present();
    clock_state().last_present_ns = frontend().now_ns();
}

// Sleeps to the first retrace start in the wait, presents, sleeps the rest.
void wait_until(std::int64_t target_ns)
{
    Frontend& fe = frontend();
    std::int64_t t0 = fe.now_ns();
    clock_state().consecutive_polls = 0;
    while (t0 < target_ns) {
        const std::int64_t step = std::min(next_retrace_after_ns(t0), target_ns);
        fe.sleep_until_ns(step);
        const std::int64_t t1 = fe.now_ns();
        present_crossed(t0, t1);
        after_wait();
        t0 = t1;
    }
}

}  // namespace

OnRetrace::OnRetrace(RetraceStep step, RetraceObserver observer)
{
    observers().retrace[static_cast<std::size_t>(step)].push_back(observer);
}

AfterWait::AfterWait(void (*observer)())
{
    observers().after_wait.push_back(observer);
}

void wait_until_ns(std::int64_t t_ns)
{
    wait_until(t_ns);
}

std::int64_t next_retrace_after_ns(std::int64_t t_ns)
{
    if (t_ns < 0) return 0;
    auto k = static_cast<std::int64_t>(static_cast<double>(t_ns) * retrace_rate_hz / 1e9);
    while (retrace_start_ns(k) <= t_ns) ++k;
    while (k > 0 && retrace_start_ns(k - 1) > t_ns) --k;
    return retrace_start_ns(k);
}

std::int64_t now_ns()
{
    return frontend().now_ns();
}

void wait_retrace()
{
    wait_until(next_retrace_after_ns(frontend().now_ns()));
}

void delay_ms(std::uint32_t ms)
{
    if (ms == 0) return;
    wait_until(frontend().now_ns() + static_cast<std::int64_t>(ms) * 1'000'000);
}

void input_poll()
{
    Clock& c = clock_state();
    Frontend& fe = frontend();
    if (c.consecutive_polls < free_polls) {
        ++c.consecutive_polls;
        fe.pump(false);
        after_wait();
        return;
    }
    const std::int64_t t0 = fe.now_ns();
    fe.pump(true);
    present_crossed(t0, fe.now_ns());
    after_wait();
}

double time_of_day_s()
{
    return readings().clock(frontend().time_of_day_s());
}

std::int64_t last_present_ns()
{
    return clock_state().last_present_ns;
}

void reset_clock()
{
    clock_state() = Clock{};
}

int polls_since_wait()
{
    return clock_state().consecutive_polls;
}

void set_polls_since_wait(int polls)
{
    clock_state().consecutive_polls = polls;
}

void set_silent_retraces(bool silent)
{
    clock_state().silent = silent;
}

bool silent_retraces()
{
    return clock_state().silent;
}

const DeviceReset clock_reset{reset_clock};

std::vector<ResetDevice>& device_resets()
{
    static std::vector<ResetDevice> resets;
    return resets;
}

DeviceReset::DeviceReset(ResetDevice reset)
{
    device_resets().push_back(reset);
}

void reset_devices()
{
    for (ResetDevice reset : device_resets()) reset();
}

}  // namespace host
