// The SDL2 front end: a window while the program is in mode 19, the keyboard and mouse, and
// real time. 320x200 is shown at 4:3 (each pixel 1.2 high), at the largest integer scale that
// fits, letterboxed.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/cp437.h"
#include "host/dac.h"
#include "host/frontend.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/video.h"
#include "keymap.h"

namespace host {

namespace {

constexpr int logical_width = 320;
constexpr int logical_height = 240;
constexpr int initial_scale = 3;
// How long one sleep lasts at most, so that input keeps flowing during long waits.
constexpr std::int64_t max_sleep_ns = 4'000'000;
constexpr std::int64_t idle_poll_sleep_ns = 1'000'000;

void sleep_until_monotonic(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
}

class SdlFrontend final : public Frontend {
public:
    SdlFrontend()
    {
        clock_gettime(CLOCK_MONOTONIC, &start_);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Relative motion from warping the host pointer, which every X server and remote
        // desktop delivers, rather than from raw device events.
        SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            video_ready_ = true;
            const char* driver = SDL_GetCurrentVideoDriver();
            display_ = driver && std::strcmp(driver, "offscreen") != 0 &&
                       std::strcmp(driver, "dummy") != 0;
        }
    }

    std::int64_t now_ns() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - start_.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start_.tv_nsec);
    }

    void sleep_until_ns(std::int64_t t_ns) override
    {
        for (;;) {
            handle_events();
            const std::int64_t now = now_ns();
            if (now >= t_ns) return;
            sleep_until_monotonic(to_timespec(std::min(t_ns, now + max_sleep_ns)));
        }
    }

    void pump(bool idle) override
    {
        handle_events();
        if (idle) sleep_until_monotonic(to_timespec(now_ns() + idle_poll_sleep_ns));
    }

    // An unchanged picture is not drawn again: a still screen costs next to nothing.
    void present() override
    {
        if (!window_ || !picture_changed()) return;
        compose_rgb(frame_.data());
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), screen_width * 4);
        draw();
    }

    void mode_changed(std::uint8_t mode) override
    {
        if (mode == 19)
            open_window();
        else
            close_window();
    }

    bool has_pointer_display() override { return display_; }

    double time_of_day_s() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec +
               static_cast<double>(now.tv_nsec) / 1e9;
    }

    void shutdown() override
    {
        close_window();
        if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        video_ready_ = false;
    }

private:
    timespec to_timespec(std::int64_t t_ns) const
    {
        timespec t = start_;
        const std::int64_t ns = t.tv_nsec + t_ns;
        t.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
        t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return t;
    }

    void open_window()
    {
        if (window_) return;
        if (!display_) {
            warn("no display to open a window on; set RUCKON_HOST=headless to run without one");
            exit_program(1);
        }
        window_ =
            SDL_CreateWindow(program_name().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             logical_width * initial_scale, logical_height * initial_scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
        if (!texture_) {
            warn(std::string("cannot open the window: ") + SDL_GetError());
            exit_program(1);
        }
        SDL_SetWindowMinimumSize(window_, logical_width, logical_height);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
        frame_.assign(screen_bytes, 0xFF000000u);
        shown_mem_.assign(screen_bytes, 0);
        have_shown_ = false;
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), screen_width * 4);
        draw();
    }

    void close_window()
    {
        if (!window_) return;
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_StopTextInput();
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        // Let the window manager take the window away before the terminal is written.
        SDL_PumpEvents();
    }

    bool picture_changed()
    {
        const Video& v = video();
        const Dac& d = dac();
        const int pointer[3] = {pointer_shown() ? 1 : 0, pointer_pixel_x(), pointer_pixel_y()};
        const bool same = have_shown_ && std::memcmp(shown_mem_.data(), v.mem, screen_bytes) == 0 &&
                          std::memcmp(shown_dac_, d.rgb, sizeof shown_dac_) == 0 &&
                          std::memcmp(shown_pointer_, pointer, sizeof shown_pointer_) == 0;
        if (same) return false;
        std::memcpy(shown_mem_.data(), v.mem, screen_bytes);
        std::memcpy(shown_dac_, d.rgb, sizeof shown_dac_);
        std::memcpy(shown_pointer_, pointer, sizeof shown_pointer_);
        have_shown_ = true;
        return true;
    }

    // The largest integer multiple of 320x240 that fits, centred; smaller windows get a fit.
    SDL_Rect picture_rect() const
    {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const int scale = std::min(w / logical_width, h / logical_height);
        SDL_Rect r{};
        if (scale >= 1) {
            r.w = logical_width * scale;
            r.h = logical_height * scale;
        } else {
            const double fit = std::min(double(w) / logical_width, double(h) / logical_height);
            r.w = std::max(1, static_cast<int>(logical_width * fit));
            r.h = std::max(1, static_cast<int>(logical_height * fit));
        }
        r.x = (w - r.w) / 2;
        r.y = (h - r.h) / 2;
        return r;
    }

    void draw()
    {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect r = picture_rect();
        SDL_RenderCopy(renderer_, texture_, nullptr, &r);
        SDL_RenderPresent(renderer_);
    }

    // Window pixels to screen pixels, for pointer motion.
    void motion(int xrel, int yrel)
    {
        if (!window_) return;
        int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        const SDL_Rect r = picture_rect();
        const double per_window_x = win_w > 0 ? double(out_w) / win_w : 1.0;
        const double per_window_y = win_h > 0 ? double(out_h) / win_h : 1.0;
        mouse_motion(xrel * per_window_x * screen_width / r.w,
                     yrel * per_window_y * screen_height / r.h);
    }

    void key_event(const SDL_KeyboardEvent& e)
    {
        const std::uint8_t code = set1_code(e.keysym.scancode);
        if (e.type == SDL_KEYUP) {
            if (code) key_up(code);
            return;
        }
        if (e.keysym.scancode == SDL_SCANCODE_RETURN && (e.keysym.mod & KMOD_ALT)) {
            if (!e.repeat) toggle_fullscreen();
            return;
        }
        if (!code) return;
        key_down(code);
        last_key_ = code;
        // Printable keys are queued by the text they type; the rest here.
        const std::uint8_t chr = key_character(code);
        const bool control_key = chr == 27 || chr == 13 || chr == 8 || chr == 9;
        const bool types_text =
            chr != 0 && !control_key && !(e.keysym.mod & (KMOD_CTRL | KMOD_ALT));
        if (control_key)
            queue_keystroke(chr, code);
        else if (!types_text && !is_modifier_key(code))
            queue_keystroke(0, code);
    }

    void text_event(const char* utf8)
    {
        std::u32string chars;
        if (!decode_utf8(utf8, chars)) return;
        for (const char32_t cp : chars) {
            const std::uint8_t chr = unicode_to_cp437(cp);
            if (chr) queue_keystroke(chr, last_key_);
        }
    }

    void toggle_fullscreen()
    {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void window_event(const SDL_WindowEvent& e)
    {
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                request_quit();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                release_all_keys();
                SDL_SetRelativeMouseMode(SDL_FALSE);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                SDL_SetRelativeMouseMode(SDL_TRUE);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (window_) draw();
                break;
            default:
                break;
        }
    }

    void handle_events()
    {
        if (!video_ready_) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    request_quit();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    key_event(e.key);
                    break;
                case SDL_TEXTINPUT:
                    text_event(e.text.text);
                    break;
                case SDL_MOUSEMOTION:
                    motion(e.motion.xrel, e.motion.yrel);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                        mouse_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                     e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_WINDOWEVENT:
                    window_event(e.window);
                    break;
                default:
                    break;
            }
        }
    }

    timespec start_{};
    bool video_ready_ = false;
    bool display_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<std::uint32_t> frame_;
    std::vector<std::uint8_t> shown_mem_;
    std::uint8_t shown_dac_[256][3]{};
    int shown_pointer_[3]{};
    bool have_shown_ = false;
    std::uint8_t last_key_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> make_sdl_frontend()
{
    return std::make_unique<SdlFrontend>();
}

}  // namespace host
