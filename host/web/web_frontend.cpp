// The web front end: the page's canvas, the browser's keyboard, mouse and gamepads, and real time
// paced to the retrace while the program sleeps in the browser's event loop. With an input
// script (RUCKON_SCRIPT) it runs on the virtual clock instead, each program on a clock of its own
// as the headless host runs them, so that the page and the headless host show the same pictures.
// The picture is the shared presenter's: mode 19 at 320x200, the text screen at 720x400.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/dac.h"
#include "host/frontend.h"
#include "host/host.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/presenter.h"
#include "host/settings.h"
#include "host/timing.h"
#include "host/video.h"
#include "scancodes.h"
#include "scripted_run.h"
#include "web_keys.h"
#include "web_sound.h"

// The page's side (host/web/page/ruckon.js): the picture, and the shot a script asks for.
EM_JS(void, web_show_picture, (const std::uint8_t* rgba, int width, int height),
      { Module.ruckonShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(void, web_take_shot, (const char* name), { Module.ruckonShot(UTF8ToString(name)); });
EM_JS(void, web_first_picture, (bool text), {
    if (Module.ruckonFirstPicture) Module.ruckonFirstPicture(text);
});
EM_JS(void, web_retrace, (), {
    if (Module.ruckonRetrace) Module.ruckonRetrace();
});

namespace host {

namespace {

// A loop that only polls moves the virtual clock on by this much per poll, as headless.
constexpr std::int64_t poll_step_ns = 1'000'000;
// A gap in real time longer than this (a throttled or frozen tab) is not made up for.
constexpr double longest_gap_ms = 250.0;
// The virtual clock hands the browser its turn after this much virtual time.
constexpr std::int64_t virtual_slice_ns = 20'000'000;

// 0xAARRGGBB to the canvas's bytes in memory order, R G B A.
std::uint32_t to_canvas(std::uint32_t argb, void*)
{
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

class WebFrontend final : public Frontend {
public:
    WebFrontend() : run_(settings::values().timeout_s, on_shot, this)
    {
        // The page's C library starts with a mask of 0777, which would leave every file the
        // program makes unreadable; a PC's files are the user's to read and write.
        umask(022);
        const settings::Values& v = settings::values();
        virtual_clock_ = !v.script.empty();
        clock_s_ = v.clock_s;
        start_ms_ = emscripten_get_now();
        presenter_.set_colour_map(to_canvas, nullptr);
        pixels_.resize(std::size_t(text_dots_wide) * text_dots_high);
        if (!virtual_clock_) listen();
    }

    // On the virtual clock each program counts from its own start, and so do its events and its
    // time limit, as on the headless host (program_clocks.h).
    void program_started() override
    {
        if (!virtual_clock_) return;
        const settings::Values& v = settings::values();
        ScriptResult parsed = parse_script(v.script_text, v.script, program_name());
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "%s\n", parsed.error.c_str());
            exit_program(2);
        }
        run_.program_started(std::move(parsed.events));
        last_yield_ns_ = 0;
    }

    void program_ended() override
    {
        if (run_.clocks().running() == 0) return;
        run_.program_ended();
        last_yield_ns_ = run_.now_ns();
    }

    std::int64_t now_ns() override
    {
        if (virtual_clock_) return run_.now_ns();
        return static_cast<std::int64_t>((emscripten_get_now() - start_ms_ - paused_ms_) * 1e6);
    }

    void sleep_until_ns(std::int64_t t_ns) override
    {
        if (virtual_clock_) {
            advance_to(t_ns);
            return;
        }
        for (;;) {
            hold_while_hidden();
            const double left_ms = static_cast<double>(t_ns - now_ns()) / 1e6;
            if (left_ms <= 0) break;
            sleep_ms(left_ms);
        }
        take_input();
    }

    void pump(bool idle) override
    {
        if (virtual_clock_) {
            if (idle)
                advance_to(run_.now_ns() + poll_step_ns);
            else
                run_.fire_due_events();
            return;
        }
        if (idle) {
            hold_while_hidden();
            sleep_ms(1.0);
        }
        take_input();
    }

    void present() override
    {
        web_retrace();
        show_changes();
    }

    void mode_changed(std::uint8_t) override { show_changes(); }

    // The text screen is the canvas's, as the window's is; standard output still gets the last
    // page of a program that wrote one, as plain lines for the page's log.
    bool shows_text() override { return true; }

    bool has_pointer_display() override { return true; }

    double time_of_day_s() override
    {
        double t = clock_s_ + static_cast<double>(run_.now_ns()) / 1e9;
        // Real time takes the time of day from the browser, as the window takes the machine's.
        if (!virtual_clock_)
            t = EM_ASM_DOUBLE({
                const d = new Date();
                return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() +
                       d.getMilliseconds() / 1000;
            });
        while (t >= 86400.0) t -= 86400.0;
        return t;
    }

    void shutdown() override
    {
        // What the screen shows last stays on the page.
        show_changes();
        emscripten_exit_pointerlock();
    }

private:
    // ---- real time ----

    void sleep_ms(double ms)
    {
        const double before = emscripten_get_now();
        // The browser's timers run late rather than early; the loop above takes up the rest.
        emscripten_sleep(static_cast<unsigned>(std::max(0.0, ms)));
        const double slept = emscripten_get_now() - before;
        if (slept > ms + longest_gap_ms) paused_ms_ += slept - ms;
        feed_web_speakers();
        present_text();
    }

    // While the tab is hidden, the clock stands still: the program finds no time passed.
    void hold_while_hidden()
    {
        if (!hidden_) return;
        const double since = emscripten_get_now();
        while (hidden_) emscripten_sleep(100);
        paused_ms_ += emscripten_get_now() - since;
    }

    void take_input()
    {
        poll_gamepads();
        present_text();
    }

    // ---- the virtual clock ----

    void advance_to(std::int64_t t_ns)
    {
        run_.advance_to(t_ns);
        // The browser gets its turn now and then.
        if (run_.now_ns() - last_yield_ns_ >= virtual_slice_ns) {
            last_yield_ns_ = run_.now_ns();
            present_text();
            emscripten_sleep(0);
            feed_web_speakers();
        }
    }

    // A shot is the picture as the page shows it, whole.
    static void on_shot(const ScriptEvent& ev, void* self)
    {
        auto* fe = static_cast<WebFrontend*>(self);
        fe->presenter_.forget();
        fe->show_changes();
        web_take_shot(ev.text.c_str());
    }

    // ---- the picture ----

    void show_changes()
    {
        if (presenter_.collect()) show();
    }

    // The rows the presenter found changed, composed into the picture handed to the page.
    void show()
    {
        const int width = presenter_.width(), height = presenter_.height();
        for (int y = 0; y < height; ++y)
            if (presenter_.row_changed(y)) presenter_.compose(y, pixels_.data() + y * width);
        web_show_picture(reinterpret_cast<const std::uint8_t*>(pixels_.data()), width, height);
        // The first picture, and the first of mode 19 (the intro's).
        if (!shown_once_[presenter_.text()]) {
            shown_once_[presenter_.text()] = true;
            web_first_picture(presenter_.text());
        }
    }

    // Text written between retraces shows at once: a page waiting for a key does not wait for
    // one to appear.
    void present_text()
    {
        if (video().mode == 3) show_changes();
    }

    // ---- the browser's input ----

    void listen()
    {
        const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        emscripten_set_keydown_callback(window, this, true, on_key);
        emscripten_set_keyup_callback(window, this, true, on_key);
        emscripten_set_mousemove_callback("#screen", this, true, on_mouse);
        emscripten_set_mousedown_callback("#screen", this, true, on_mouse);
        emscripten_set_mouseup_callback("#screen", this, true, on_mouse);
        emscripten_set_blur_callback(window, this, true, on_blur);
        emscripten_set_visibilitychange_callback(this, true, on_visibility);
        EmscriptenVisibilityChangeEvent state{};
        if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS)
            hidden_ = state.hidden;
    }

    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self)
    {
        const std::uint8_t code = web_set1_code(e->code);
        // The browser keeps its own shortcuts.
        if (e->metaKey || (e->ctrlKey && code != scancode::ctrl)) return false;
        if (!code) return false;
        if (type == EMSCRIPTEN_EVENT_KEYUP) {
            key_up(code);
            return true;
        }
        key_down(code);
        const WebKeystroke queued = web_bios_keystroke(code, e->key, e->location, e->altKey);
        if (queued.queued) queue_keystroke(queued.chr, code);
        static_cast<WebFrontend*>(self)->present_text();
        return true;
    }

    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self)
    {
        auto* fe = static_cast<WebFrontend*>(self);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && !fe->pointer_locked())
                emscripten_request_pointerlock("#screen", true);
            if (e->button == 0 || e->button == 2)
                mouse_button(e->button == 0 ? 0 : 1, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
            return true;
        }
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size("#screen", &css_w, &css_h);
        if (css_w <= 0 || css_h <= 0) return false;
        if (fe->pointer_locked()) {
            mouse_motion(e->movementX * screen_width / css_w, e->movementY * screen_height / css_h);
        } else {
            const MouseDriver& m = mouse();
            const int x = static_cast<int>(e->targetX * (m.max_x - m.min_x + 1) / css_w) + m.min_x;
            const int y = static_cast<int>(e->targetY * (m.max_y - m.min_y + 1) / css_h) + m.min_y;
            mouse_place(x, y);
        }
        return true;
    }

    static EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*)
    {
        release_all_keys();
        return false;
    }

    static EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self)
    {
        static_cast<WebFrontend*>(self)->hidden_ = e->hidden;
        if (e->hidden) release_all_keys();
        return false;
    }

    bool pointer_locked() const
    {
        EmscriptenPointerlockChangeEvent state{};
        return emscripten_get_pointerlock_status(&state) == EMSCRIPTEN_RESULT_SUCCESS &&
               state.isActive;
    }

    // Every pad acts as the keyboard, as in the window.
    void poll_gamepads()
    {
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        const int count = std::min(emscripten_get_num_gamepads(), max_pads);
        for (int i = 0; i < count; ++i) {
            EmscriptenGamepadEvent pad{};
            Pad& held = pads_[i];
            if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS ||
                !pad.connected || std::strcmp(pad.mapping, "standard") != 0) {
                release(held);
                continue;
            }
            for (int b = 0; b < pad_buttons; ++b) {
                const bool down = b < pad.numButtons && pad.digitalButton[b];
                if (down == held.down[b]) continue;
                held.down[b] = down;
                if (held.button_key[b]) key_up(held.button_key[b]);
                held.button_key[b] = down ? web_pad_button_key(b, pointer_shown()) : 0;
                if (held.button_key[b]) press_key(held.button_key[b]);
            }
            const std::uint8_t stick = pad.numAxes > 1 ? web_pad_stick_key(pad.axis[1]) : 0;
            if (stick != held.stick_key) {
                if (held.stick_key) key_up(held.stick_key);
                held.stick_key = stick;
                if (stick) press_key(stick);
            }
        }
    }

    static constexpr int max_pads = 4;
    static constexpr int pad_buttons = 17;
    struct Pad {
        bool down[pad_buttons]{};
        std::uint8_t button_key[pad_buttons]{};  // the key each held button pressed
        std::uint8_t stick_key = 0;
    };
    static void release(Pad& pad)
    {
        for (int b = 0; b < pad_buttons; ++b) {
            if (pad.button_key[b]) key_up(pad.button_key[b]);
            pad.button_key[b] = 0;
            pad.down[b] = false;
        }
        if (pad.stick_key) key_up(pad.stick_key);
        pad.stick_key = 0;
    }

    bool virtual_clock_ = false;
    double clock_s_ = 0;
    ScriptedRun run_;
    std::int64_t last_yield_ns_ = 0;
    double start_ms_ = 0;
    double paused_ms_ = 0;
    bool hidden_ = false;
    bool shown_once_[2]{};
    Presenter presenter_;
    std::vector<std::uint32_t> pixels_;
    Pad pads_[max_pads];
};

}  // namespace

std::unique_ptr<Frontend> make_web_frontend()
{
    return std::make_unique<WebFrontend>();
}

}  // namespace host

// For the page's tests and bench, called from the page while the program sleeps: the text screen's
// characters, 25 lines of UTF-8, and the heap the programs hold.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ruckon_screen_text()
{
    static std::string text;
    text.clear();
    const host::Video& v = host::video();
    for (int row = 0; row < host::text_rows; ++row) {
        for (int col = 0; col < host::text_columns; ++col)
            text += host::cp437_to_utf8(v.text[row * host::text_columns + col].chr);
        text += '\n';
    }
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE unsigned ruckon_heap_bytes()
{
    return static_cast<unsigned>(mallinfo().uordblks);
}
