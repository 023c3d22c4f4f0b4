// The headless front end: virtual time, scripted input, pictures on request. The same script
// and settings always give the same run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/cp437.h"
#include "host/dac.h"
#include "host/files.h"
#include "host/frontend.h"
#include "host/gif.h"
#include "host/host.h"
#include "host/png.h"
#include "host/presenter.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/timing.h"
#include "host/video.h"
#include "scripted_run.h"

namespace host {

namespace {

// A loop that only polls moves the clock on by this much per poll.
constexpr std::int64_t poll_step_ns = 1'000'000;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

class HeadlessFrontend final : public Frontend {
public:
    HeadlessFrontend() : run_(settings::values().timeout_s, on_shot, this)
    {
        const settings::Values& v = settings::values();
        clock_s_ = v.clock_s;
        shots_ = v.shots;
        gif_path_ = v.gif;
        if (v.gif_to_ms > 0)
            gif_.set_span(first_retrace_at(v.gif_from_ms * 1'000'000),
                          first_retrace_at(v.gif_to_ms * 1'000'000));
        gif_.set_four_by_three(v.gif_four_by_three);
        if (std::string why; !gif_path_.empty() && !gif_.open(gif_path_, why))
            fail(gif_path_ + ": cannot write the GIF: " + why);
    }

    // The clock of each program counts from its own start, and so do its events, its time limit
    // and the time of day it reads, as when it is started alone from a shell (program_clocks.h).
    void program_started() override
    {
        const settings::Values& v = settings::values();
        run_.program_started(v.script.empty() ? std::vector<ScriptEvent>{}
                                              : load_script(v.script, v.script_text));
    }

    void program_ended() override { run_.program_ended(); }

    std::int64_t now_ns() override { return run_.now_ns(); }

    void sleep_until_ns(std::int64_t t_ns) override { run_.advance_to(t_ns); }

    void pump(bool idle) override
    {
        if (idle)
            run_.advance_to(run_.now_ns() + poll_step_ns);
        else
            run_.fire_due_events();
    }

    void present() override
    {
        if (!gif_path_.empty() && video().mode == 19)
            gif_.frame(video().mem, dac().rgb, retrace_index());
    }
    void mode_changed(std::uint8_t) override {}
    bool has_pointer_display() override { return true; }

    double time_of_day_s() override
    {
        double t = clock_s_ + static_cast<double>(run_.now_ns()) / 1e9;
        while (t >= 86400.0) t -= 86400.0;
        return t;
    }

    void shutdown() override
    {
        if (gif_path_.empty()) return;
        std::string why;
        if (!gif_.close(retrace_index(), why)) {
            std::fprintf(stderr, "%s: %s: the GIF could not be written whole: %s\n",
                         program_name().c_str(), gif_path_.c_str(), why.c_str());
            // A program that never showed mode 19 has no picture to give, and that is no fault.
            outputs_written_ = gif_.nothing_shown();
        }
        gif_path_.clear();
    }

    bool outputs_written() override { return outputs_written_; }

private:
    // The first retrace that starts at or after `t_ns`.
    static std::int64_t first_retrace_at(std::int64_t t_ns)
    {
        auto k = static_cast<std::int64_t>(static_cast<double>(t_ns) * retrace_rate_hz / 1e9);
        while (k > 0 && retrace_start_ns(k - 1) >= t_ns) --k;
        while (retrace_start_ns(k) < t_ns) ++k;
        return k;
    }

    // The last retrace start at or before now, counted from the PC's start.
    std::int64_t retrace_index() const
    {
        const std::int64_t t = run_.clocks().pc_ns();
        auto k = static_cast<std::int64_t>(static_cast<double>(t) * retrace_rate_hz / 1e9);
        while (retrace_start_ns(k + 1) <= t) ++k;
        while (k > 0 && retrace_start_ns(k) > t) --k;
        return k;
    }

    std::vector<ScriptEvent> load_script(const std::string& path, const std::string& text)
    {
        ScriptResult parsed = parse_script(text, path, program_name());
        if (!parsed.error.empty()) fail(parsed.error);
        for (const ScriptEvent& ev : parsed.events) {
            if (ev.kind == ScriptEvent::Kind::shot && access(shots_.c_str(), W_OK) != 0)
                fail(path + ":" + std::to_string(ev.line) + ": cannot write shots into '" + shots_ +
                     "'");
        }
        script_path_ = path;
        return std::move(parsed.events);
    }

    static void on_shot(const ScriptEvent& ev, void* self)
    {
        static_cast<HeadlessFrontend*>(self)->take_shot(ev);
    }

    void take_shot(const ScriptEvent& ev)
    {
        const std::string base = shots_ + "/" + ev.text;
        bool ok = false;
        if (video().mode == 19) {
            std::vector<std::uint32_t> rgb(screen_bytes);
            compose_rgb(rgb.data());
            ok = write_png(base + ".png", rgb.data(), screen_width, screen_height);
        } else {
            std::string text;
            const Video& v = video();
            for (int row = 0; row < text_rows; ++row) {
                for (int col = 0; col < text_columns; ++col)
                    text += cp437_to_utf8(v.text[row * text_columns + col].chr);
                text += '\n';
            }
            // The text, and the picture of it that the window shows.
            std::vector<std::uint32_t> rgb(std::size_t(text_dots_wide) * text_dots_high);
            compose_text_rgb(rgb.data());
            ok = files::write_output(base + ".txt", text) &&
                 write_png(base + ".png", rgb.data(), text_dots_wide, text_dots_high);
        }
        if (!ok)
            fail(script_path_ + ":" + std::to_string(ev.line) + ": cannot write the shot " + base);
    }

    ScriptedRun run_;
    double clock_s_ = 0;
    std::string shots_;
    std::string script_path_;
    std::string gif_path_;
    GifWriter gif_;
    bool outputs_written_ = true;
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend()
{
    return std::make_unique<HeadlessFrontend>();
}

}  // namespace host
