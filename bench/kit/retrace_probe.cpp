// Measures the retrace clock in a real window over a run of seconds: the period (mean, median
// and 99th percentile deviation from 14.268 ms) and the process's CPU share of one core.
// "retrace": between VRetrace returns, nothing drawn. "draw": between the ends of the presents
// (the picture sent to the display), with the picture changing every frame: a 7x7 block that
// moves and a palette entry shown by ten rows that pulses. "poll": the CPU share of a loop that
// only polls the keys. "floor": plain absolute sleeps of one period, no window work at all: what
// the machine's scheduler allows at the moment, for comparison.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/timing.h"
#include "tarvo.h"

namespace {

double seconds_now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "retrace";
    const double run_s = argc > 2 ? std::atof(argv[2]) : 10.0;
    Kit_Boot("retrace_probe");
    Screen(19);
    for (int i = 0; i < 64000; ++i) Scr_Mem()[i] = static_cast<byte>(i % 200);
    for (int i = 0; i < 10; ++i) VRetrace();  // the window settles
    const double cpu0 = cpu_seconds();
    const double t0 = seconds_now();
    if (mode == "poll") {
        while (seconds_now() - t0 < run_s) Key_Pressed();
        const double wall = seconds_now() - t0;
        std::printf("poll loop: %.1f s, CPU %.2f %% of a core\n", wall,
                    100.0 * (cpu_seconds() - cpu0) / wall);
        Halt(0);
    }
    std::vector<double> periods_ms;
    double last = t0;
    const bool draw = mode == "draw";
    const bool floor = mode == "floor";
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (draw)
        for (int y = 100; y < 110; ++y) X_Line(0, static_cast<integer>(y), 319, 201);
    std::int64_t last_present = host::last_present_ns();
    int frame = 0;
    while (last - t0 < run_s) {
        if (draw) {
            // The block is drawn at its new place, the old place cleared.
            const int bx = frame % 300, by = 20 + (frame / 300) % 70;
            for (int y = 0; y < 7; ++y)
                X_Line(static_cast<integer>(bx), static_cast<integer>(by + y),
                       static_cast<integer>(bx + 7), 0);
            for (int y = 0; y < 7; ++y)
                X_Line(static_cast<integer>(bx + 1), static_cast<integer>(by + y),
                       static_cast<integer>(bx + 7), static_cast<byte>(frame & 0xFF));
            RGB(201, static_cast<integer>(frame % 64), 20, 40);
            ++frame;
        }
        if (floor) {
            deadline.tv_nsec += static_cast<long>(host::retrace_period_ms * 1e6);
            if (deadline.tv_nsec >= 1'000'000'000) {
                deadline.tv_nsec -= 1'000'000'000;
                ++deadline.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        } else {
            VRetrace();
        }
        const double now = seconds_now();
        if (draw) {
            const std::int64_t present = host::last_present_ns();
            if (present != last_present && last_present >= 0)
                periods_ms.push_back(double(present - last_present) / 1e6);
            last_present = present;
        } else {
            periods_ms.push_back((now - last) * 1000.0);
        }
        last = now;
    }
    const double wall = last - t0;
    double sum = 0;
    for (double p : periods_ms) sum += p;
    const double mean = sum / double(periods_ms.size());
    std::vector<double> dev;
    for (double p : periods_ms) dev.push_back(std::fabs(p - host::retrace_period_ms));
    std::sort(dev.begin(), dev.end());
    auto pct = [&](double q) {
        return dev[std::min(dev.size() - 1, std::size_t(q * double(dev.size())))];
    };
    std::printf("%s: frames %zu over %.2f s\n",
                draw    ? "presents"
                : floor ? "plain sleeps"
                        : "VRetrace returns",
                periods_ms.size(), wall);
    std::printf("mean period %.4f ms (target %.4f ms, off by %.4f %%)\n", mean,
                host::retrace_period_ms,
                100.0 * (mean - host::retrace_period_ms) / host::retrace_period_ms);
    std::printf("deviation p50 %.3f ms, p99 %.3f ms\n", pct(0.50), pct(0.99));
    std::printf("CPU %.2f %% of a core\n", 100.0 * (cpu_seconds() - cpu0) / wall);
    Halt(0);
}
