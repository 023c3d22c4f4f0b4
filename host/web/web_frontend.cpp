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
// Only rows [first, end) changed since the last picture; the page copies and draws those.
EM_JS(void, web_show_picture, (const std::uint8_t* rgba, int width, int height, int first, int end),
      {
          Module.ruckonShow(HEAPU8.subarray(rgba + first * width * 4, rgba + end * width * 4),
                            width, height, first, end);
      });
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
        virtual_clock_ = !v.script.empty() || !v.replay.empty();
        // A replay is watched at the pace it was played: the virtual clock waits for real time.
        paced_ = !v.replay.empty();
        clock_s_ = v.clock_s;
        start_ms_ = emscripten_get_now();
        presenter_.set_colour_map(to_canvas, nullptr);
        pixels_.resize(std::size_t(text_dots_wide) * text_dots_high);
        if (!virtual_clock_) listen();
        the_frontend = this;
    }

    ~WebFrontend() override { the_frontend = nullptr; }

    // A key of the page's own (its on-screen keys and buttons): pressed now, let go a tenth of
    // a second later, as a finger types it.
    void tap_key(std::uint8_t code)
    {
        press_key(code);
        give_later(emscripten_get_now() + key_held_ms, {input_tap::Input::Kind::up, code});
        present_text();
    }

    static WebFrontend* the_frontend;

    // On the virtual clock each program counts from its own start, and so do its events and its
    // time limit, as on the headless host (program_clocks.h).
    void program_started() override
    {
        if (!virtual_clock_) return;
        const settings::Values& v = settings::values();
        if (v.script.empty()) {
            run_.program_started({});
            last_yield_ns_ = 0;
            return;
        }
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
        steer_by_keys();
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
        give_due();
        present_text();
    }

    // ---- the virtual clock ----

    void advance_to(std::int64_t t_ns)
    {
        if (paced_) {
            const double ahead_ms =
                static_cast<double>(t_ns) / 1e6 - (emscripten_get_now() - start_ms_);
            if (ahead_ms > 0) emscripten_sleep(static_cast<unsigned>(ahead_ms));
        }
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
        int first = height, end = 0;
        for (int y = 0; y < height; ++y)
            if (presenter_.row_changed(y)) {
                first = std::min(first, y);
                end = y + 1;
            }
        if (first >= end) return;
        web_show_picture(reinterpret_cast<const std::uint8_t*>(pixels_.data()), width, height,
                         first, end);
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
        emscripten_set_touchstart_callback("#screen", this, true, on_touch);
        emscripten_set_touchmove_callback("#screen", this, true, on_touch);
        emscripten_set_touchend_callback("#screen", this, true, on_touch);
        emscripten_set_touchcancel_callback("#screen", this, true, on_touch);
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

    // ---- touch ----
    //
    // Outside a match a finger is the mouse: the pointer goes where it touches, and a tap is a
    // click of the left button there, held down long enough for a loop that looks once a retrace
    // (the pointer is placed first, so the line under it is the one the click chooses). In a
    // match each half of the picture steers the paddle on its side with the device the match
    // gives that player, and against the computer the whole picture steers player 1's: the mouse
    // follows the finger's row; on the keyboard's side the finger's motion holds Up or Down for
    // as many retraces as its rows take.

    // Inputs given later, at a time of the page's clock (ms).
    struct Timed {
        double at_ms;
        input_tap::Input input;
    };

    void give_later(double at_ms, const input_tap::Input& input)
    {
        timed_.push_back({at_ms, input});
    }

    void give_due()
    {
        const double now = emscripten_get_now();
        for (std::size_t i = 0; i < timed_.size();) {
            if (timed_[i].at_ms <= now) {
                input_tap::deliver(timed_[i].input);
                timed_.erase(timed_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }

    // The device that steers the paddle on side 1 (left) or 2 (right) in a match, or none.
    static input_tap::PlayerTwo side_device(int side)
    {
        using input_tap::PlayerTwo;
        const PlayerTwo two = input_tap::player_two();
        if (two == PlayerTwo::none || side == 2) return two;
        return two == PlayerTwo::mouse ? PlayerTwo::keyboard : PlayerTwo::mouse;
    }

    struct Finger {
        long id = -1;
        int side = 0;    // 0 outside a match
        double row = 0;  // the finger's row on the screen, 0 to 200
        bool clicked = false;
        double down_ms = 0;  // when its click goes down
    };

    Finger* finger(long id, bool make)
    {
        for (Finger& f : fingers_)
            if (f.id == id) return &f;
        if (!make) return nullptr;
        for (Finger& f : fingers_)
            if (f.id < 0) {
                f = Finger{};
                f.id = id;
                return &f;
            }
        return nullptr;
    }

    void place_at(double fx, double fy)
    {
        const MouseDriver& m = mouse();
        const int x =
            std::clamp(static_cast<int>(fx * (m.max_x - m.min_x + 1)) + m.min_x, m.min_x, m.max_x);
        const int y =
            std::clamp(static_cast<int>(fy * (m.max_y - m.min_y + 1)) + m.min_y, m.min_y, m.max_y);
        mouse_place(x, y);
    }

    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self)
    {
        auto* fe = static_cast<WebFrontend*>(self);
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size("#screen", &css_w, &css_h);
        if (css_w <= 0 || css_h <= 0) return true;
        const double now = emscripten_get_now();
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const double fx = std::clamp(t.targetX / css_w, 0.0, 1.0);
            const double fy = std::clamp(t.targetY / css_h, 0.0, 1.0);
            fe->touch(type, t.identifier, fx, fy, now);
        }
        // Taken: no mouse events follow a touch, and no scroll or zoom.
        return true;
    }

    void touch(int type, long id, double fx, double fy, double now)
    {
        using input_tap::Input;
        using input_tap::PlayerTwo;
        const bool ends = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
        Finger* f = finger(id, type == EMSCRIPTEN_EVENT_TOUCHSTART);
        if (!f) return;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // Against the computer the whole picture is player 1's.
            const bool left = fx < 0.5 || input_tap::player_two_is_computer();
            f->side = input_tap::player_two() == PlayerTwo::none ? 0 : (left ? 1 : 2);
            f->row = fy * screen_height;
        }
        const PlayerTwo device = f->side ? side_device(f->side) : PlayerTwo::none;
        if (device == PlayerTwo::keyboard) {
            // The rows the finger moved are owed to that side's paddle.
            const double row = fy * screen_height;
            owed_rows_[f->side - 1] += row - f->row;
            f->row = row;
        } else if (!ends || type == EMSCRIPTEN_EVENT_TOUCHEND) {
            place_at(fx, fy);
        }
        if (!f->side && type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            f->clicked = true;
            f->down_ms = now + click_after_ms;
            give_later(f->down_ms, Input{Input::Kind::button, 0, 1});
        }
        if (ends) {
            if (f->clicked)
                give_later(std::max(now, f->down_ms + click_held_ms),
                           Input{Input::Kind::button, 0, 0});
            f->id = -1;
        }
    }

    // Once a retrace: each keyboard side holds Up or Down while its finger's rows are owed.
    void steer_by_keys()
    {
        give_due();
        for (int side = 1; side <= 2; ++side) {
            double& owed = owed_rows_[side - 1];
            std::uint8_t& held = steer_key_[side - 1];
            std::uint8_t want = 0;
            if (side_device(side) == input_tap::PlayerTwo::keyboard) {
                if (owed <= -rows_per_key / 2) want = scancode::up;
                if (owed >= rows_per_key / 2) want = scancode::down;
            } else {
                owed = 0;
            }
            if (want) {
                key_down(want);
                owed += want == scancode::up ? rows_per_key : -rows_per_key;
            } else if (held) {
                key_up(held);
            }
            held = want;
        }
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

    // A click of a tap goes down this long after the finger (the pointer is seen there first)
    // and is held at least this long.
    static constexpr double click_after_ms = 40;
    static constexpr double click_held_ms = 60;
    static constexpr double key_held_ms = 100;
    // The rows a held arrow moves the paddle's aim in a retrace, at the least keyboard speed.
    static constexpr double rows_per_key = 6;
    std::vector<Timed> timed_;
    Finger fingers_[10];
    double owed_rows_[2]{};
    std::uint8_t steer_key_[2]{};
    bool virtual_clock_ = false;
    bool paced_ = false;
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

WebFrontend* WebFrontend::the_frontend = nullptr;

}  // namespace

std::unique_ptr<Frontend> make_web_frontend()
{
    return std::make_unique<WebFrontend>();
}

}  // namespace host

// The page's on-screen keys and buttons: the key with this make code, tapped.
extern "C" EMSCRIPTEN_KEEPALIVE void ruckon_tap_key(int make_code)
{
    if (host::WebFrontend::the_frontend && make_code > 0 && make_code < 0x80)
        host::WebFrontend::the_frontend->tap_key(static_cast<std::uint8_t>(make_code));
}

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

// The 320x200 screen's palette indices while mode 19 is set, else null: a test finds the menu's
// lines by their indices, which the menu's pulse of the colours leaves alone.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* ruckon_screen_indices()
{
    const host::Video& v = host::video();
    return v.mode == 0x13 ? v.mem : nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE unsigned ruckon_heap_bytes()
{
    return static_cast<unsigned>(mallinfo().uordblks);
}
