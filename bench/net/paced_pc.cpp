// The PC alone, headless on its scripted input, paced to real time as a machine of a game on two
// machines is: the same program file as ruckon, with the headless front end wrapped at link time
// (-Wl,--wrap) in one that sleeps at each new frame until real time has caught up with the PC's
// clock, and never runs more than 50 ms behind it. So a game on two machines can be set beside
// one PC playing the same game at the same pace, front end for front end.
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "host/frontend.h"
#include "host/timing.h"
#include "program_clocks.h"

// host::make_headless_frontend as the linker keeps it beside the wrapper.
std::unique_ptr<host::Frontend> real_headless_frontend() asm(
    "__real__ZN4host22make_headless_frontendEv");
std::unique_ptr<host::Frontend> paced_headless_frontend() asm(
    "__wrap__ZN4host22make_headless_frontendEv");

namespace {

constexpr std::int64_t ms_ns = 1'000'000;
constexpr std::int64_t catch_up_limit_ns = 50 * ms_ns;

std::int64_t real_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void sleep_real_ns(std::int64_t ns)
{
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

// The frame (retrace) the PC's clock is in at t.
std::int64_t frame_at(std::int64_t t_ns)
{
    auto k = static_cast<std::int64_t>(static_cast<double>(t_ns) * host::retrace_rate_hz / 1e9);
    while (k > 0 && host::retrace_start_ns(k) > t_ns) --k;
    while (host::retrace_start_ns(k + 1) <= t_ns) ++k;
    return k;
}

class PacedFrontend final : public host::Frontend {
public:
    explicit PacedFrontend(std::unique_ptr<host::Frontend> inner)
        : inner_(std::move(inner)), origin_ns_(real_now_ns())
    {
    }

    std::int64_t now_ns() override { return inner_->now_ns(); }
    void sleep_until_ns(std::int64_t t_ns) override
    {
        pace_to(t_ns);
        inner_->sleep_until_ns(t_ns);
    }
    void pump(bool idle) override
    {
        if (idle) pace_to(inner_->now_ns() + ms_ns);
        inner_->pump(idle);
    }
    void present() override { inner_->present(); }
    void mode_changed(std::uint8_t mode) override { inner_->mode_changed(mode); }
    bool shows_text() override { return inner_->shows_text(); }
    bool has_pointer_display() override { return inner_->has_pointer_display(); }
    double time_of_day_s() override { return inner_->time_of_day_s(); }
    void shutdown() override { inner_->shutdown(); }
    void program_started() override
    {
        clocks_.advance_to(inner_->now_ns());
        clocks_.program_started();
        inner_->program_started();
    }
    void program_ended() override
    {
        clocks_.advance_to(inner_->now_ns());
        inner_->program_ended();
        clocks_.program_ended();
    }
    bool outputs_written() override { return inner_->outputs_written(); }
    void other_late(bool late) override { inner_->other_late(late); }

private:
    // The running program's clock goes on to t: past a frame's start, real time catches up
    // with the PC's first.
    void pace_to(std::int64_t t_ns)
    {
        clocks_.advance_to(inner_->now_ns());
        const std::int64_t pc_now = clocks_.pc_ns();
        const std::int64_t pc_then = pc_now - clocks_.now_ns() + t_ns;
        if (frame_at(pc_then) <= frame_at(pc_now)) return;
        const std::int64_t due = origin_ns_ + pc_then;
        const std::int64_t now = real_now_ns();
        if (due <= now) {
            if (now - due > catch_up_limit_ns) origin_ns_ += now - due - catch_up_limit_ns;
            return;
        }
        sleep_real_ns(due - now);
    }

    std::unique_ptr<host::Frontend> inner_;
    host::ProgramClocks clocks_;
    std::int64_t origin_ns_;
};

}  // namespace

std::unique_ptr<host::Frontend> paced_headless_frontend()
{
    return std::make_unique<PacedFrontend>(real_headless_frontend());
}
