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
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/png.h"
#include "host/presenter.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/timing.h"
#include "host/video.h"
#include "script.h"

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

// A shot of the text screen, written where the script's folder says.
bool write_output(const std::string& path, const std::string& text)
{
    const int fd = files::create_output(path, files::Output::truncate);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == text.size();
}

class HeadlessFrontend final : public Frontend {
public:
    HeadlessFrontend()
    {
        const settings::Values& v = settings::values();
        clock_s_ = v.clock_s;
        timeout_s_ = v.timeout_s;
        shots_ = v.shots;
        gif_path_ = v.gif;
        if (!gif_path_.empty() && !gif_.open(gif_path_))
            fail(gif_path_ + ": cannot write the GIF: " + std::strerror(errno));
        if (!v.script.empty()) load_script(v.script, v.script_text);
    }

    std::int64_t now_ns() override { return now_ns_; }

    void sleep_until_ns(std::int64_t t_ns) override { advance_to(t_ns); }

    void pump(bool idle) override
    {
        if (idle)
            advance_to(now_ns_ + poll_step_ns);
        else
            fire_due_events();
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
        double t = clock_s_ + static_cast<double>(now_ns_) / 1e9;
        while (t >= 86400.0) t -= 86400.0;
        return t;
    }

    void shutdown() override
    {
        if (gif_path_.empty()) return;
        if (!gif_.close(retrace_index()))
            std::fprintf(stderr, "%s: %s: the GIF could not be written whole%s\n",
                         program_name().c_str(), gif_path_.c_str(),
                         " (or nothing was shown in mode 19)");
        gif_path_.clear();
    }

private:
    // The last retrace start at or before now.
    std::int64_t retrace_index() const
    {
        auto k = static_cast<std::int64_t>(static_cast<double>(now_ns_) * retrace_rate_hz / 1e9);
        while (retrace_start_ns(k + 1) <= now_ns_) ++k;
        while (k > 0 && retrace_start_ns(k) > now_ns_) --k;
        return k;
    }

    void load_script(const std::string& path, const std::string& text)
    {
        ScriptResult parsed = parse_script(text, path, program_name());
        if (!parsed.error.empty()) fail(parsed.error);
        for (const ScriptEvent& ev : parsed.events) {
            if (ev.kind == ScriptEvent::Kind::shot && access(shots_.c_str(), W_OK) != 0)
                fail(path + ":" + std::to_string(ev.line) + ": cannot write shots into '" + shots_ +
                     "'");
        }
        events_ = std::move(parsed.events);
        script_path_ = path;
    }

    void advance_to(std::int64_t t_ns)
    {
        const std::int64_t limit_ns = timeout_s_ * 1'000'000'000;
        if (t_ns > limit_ns) {
            now_ns_ = limit_ns;
            fire_due_events();
            std::fprintf(stderr, "%s: virtual time limit of %lld s reached (RUCKON_TIMEOUT)\n",
                         program_name().c_str(), static_cast<long long>(timeout_s_));
            exit_program(124);
        }
        if (t_ns > now_ns_) now_ns_ = t_ns;
        fire_due_events();
    }

    void fire_due_events()
    {
        while (next_ < events_.size() && events_[next_].time_ms * 1'000'000 <= now_ns_)
            fire(events_[next_++]);
    }

    void fire(const ScriptEvent& ev)
    {
        switch (ev.kind) {
            case ScriptEvent::Kind::key:
                if (ev.down)
                    press_key(static_cast<std::uint8_t>(ev.code));
                else
                    key_up(static_cast<std::uint8_t>(ev.code));
                break;
            case ScriptEvent::Kind::type:
                type_text(ev.text);
                break;
            case ScriptEvent::Kind::mouse:
                mouse_place(ev.code, ev.y);
                break;
            case ScriptEvent::Kind::button:
                mouse_button(ev.code, ev.down);
                break;
            case ScriptEvent::Kind::shot:
                take_shot(ev);
                break;
            case ScriptEvent::Kind::close:
                request_quit();
                break;
        }
    }

    static void type_text(const std::string& text)
    {
        std::u32string chars;
        decode_utf8(text, chars);
        for (char32_t c : chars) {
            const std::uint8_t chr = unicode_to_cp437(c);
            if (chr == 0) continue;
            bool shifted = false;
            const std::uint8_t key = key_for_character(chr, shifted);
            if (key != 0) {
                key_down(key);
                key_up(key);
            }
            queue_keystroke(chr, key);
        }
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
            ok = write_output(base + ".txt", text) &&
                 write_png(base + ".png", rgb.data(), text_dots_wide, text_dots_high);
        }
        if (!ok)
            fail(script_path_ + ":" + std::to_string(ev.line) + ": cannot write the shot " + base);
    }

    std::int64_t now_ns_ = 0;
    double clock_s_ = 0;
    std::int64_t timeout_s_ = 0;
    std::string shots_;
    std::string script_path_;
    std::string gif_path_;
    GifWriter gif_;
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend()
{
    return std::make_unique<HeadlessFrontend>();
}

}  // namespace host
