// Start-up and end of a program on the host, its front end, and the picture it shows.
#include "host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dac.h"
#include "frontend.h"
#include "keyboard.h"
#include "mouse.h"
#include "pointer.h"
#include "record.h"
#include "settings.h"
#include "terminal.h"
#include "timing.h"
#include "video.h"

namespace host {

namespace {

struct HostState {
    bool booted = false;
    bool exiting = false;
    std::string program = "ruckon";
    std::unique_ptr<Frontend> frontend;
    QuitHandler quit_handler = nullptr;
    bool quitting = false;
};

// Set by the signal handler.
volatile sig_atomic_t quit_pending = 0;

HostState& state()
{
    static HostState s;
    return s;
}

// The terminal is left usable however the program is stopped.
void on_signal(int sig)
{
    terminal::restore_from_signal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Ctrl+C asks a program with a quit handler to quit; a second one, before it has, stops it.
void on_interrupt(int sig)
{
    if (state().quit_handler && !quit_pending) {
        quit_pending = 1;
        return;
    }
    on_signal(sig);
}

}  // namespace

void boot(const char* program)
{
    HostState& s = state();
    if (s.booted) return;
    s.booted = true;
    s.program = program;
    settings::read();
    // A replay plays back on the headless host with the settings it was recorded with.
    const bool replay = recording::start(program);
    if (replay) settings::read();
    const settings::Values& v = settings::values();
#ifdef __EMSCRIPTEN__
    // In the page the browser's front end runs on real time, or on the virtual clock headless.
    s.frontend = make_web_frontend();
#else
    s.frontend = v.headless || replay ? make_headless_frontend() : make_sdl_frontend();
#endif
    mouse().installed = v.mouse && s.frontend->has_pointer_display();
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    std::signal(SIGQUIT, on_signal);
    load_default_palette(video().mode);
}

void reset_for_tests()
{
    HostState& s = state();
    if (s.frontend) s.frontend->shutdown();
    s.frontend.reset();
    Video& v = video();
    std::uint8_t* const mem = v.mem;
    v = Video{};
    v.mem = mem;
    v.row_changed.fill(0);
    std::memset(mem, 0, screen_bytes);
    dac() = Dac{};
    keyboard() = Keyboard{};
    mouse() = MouseDriver{};
    reset_clock();
    s.booted = false;
    s.exiting = false;
    boot(s.program.c_str());
}

const std::string& program_name()
{
    return state().program;
}

Frontend& frontend()
{
    HostState& s = state();
    if (!s.frontend) boot(s.program.c_str());
    return *s.frontend;
}

void exit_program(int code)
{
    HostState& s = state();
    if (!s.exiting) {
        s.exiting = true;
        recording::finish(code);
        if (s.frontend) s.frontend->shutdown();
        terminal::finish();
        terminal::restore();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

void on_quit_request(QuitHandler handler)
{
    state().quit_handler = handler;
}

void request_quit()
{
    if (!state().quit_handler) exit_program(0);
    quit_pending = 1;
}

void serve_quit_request()
{
    HostState& s = state();
    if (s.quitting || !s.quit_handler || !recording::quit(quit_pending != 0)) return;
    s.quitting = true;
    s.quit_handler();
    exit_program(0);
}

void warn(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", state().program.c_str(), message.c_str());
}

void dac_colours(std::uint32_t* colour)
{
    const Dac& d = dac();
    for (int i = 0; i < 256; ++i)
        colour[i] = 0xFF000000u | std::uint32_t(dac_to_8bit(d.rgb[i][0])) << 16 |
                    std::uint32_t(dac_to_8bit(d.rgb[i][1])) << 8 | dac_to_8bit(d.rgb[i][2]);
}

void compose_row(int y, const std::uint32_t* colour, std::uint32_t black, std::uint32_t white,
                 std::uint32_t* out)
{
    const std::uint8_t* row = video().mem + y * screen_width;
    for (int x = 0; x < screen_width; ++x) out[x] = colour[row[x]];
    if (!pointer_shown()) return;
    const int py = pointer_pixel_y();
    if (y < py || y >= py + pointer_height) return;
    const int px = pointer_pixel_x();
    const char* shape = pointer_shape[y - py];
    for (int x = 0; x < pointer_width; ++x) {
        const int sx = px + x;
        if (shape[x] == ' ' || sx < 0 || sx >= screen_width) continue;
        out[sx] = shape[x] == '#' ? black : white;
    }
}

void compose_rgb(std::uint32_t* out)
{
    std::uint32_t colour[256];
    dac_colours(colour);
    for (int y = 0; y < screen_height; ++y)
        compose_row(y, colour, 0xFF000000u, 0xFFFFFFFFu, out + y * screen_width);
}

}  // namespace host
