// Start-up and end of a program on the host, its front end, and the picture it shows.
#include "host/host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/dac.h"
#include "host/device_reset.h"
#include "host/files.h"
#include "host/frontend.h"
#include "host/messages.h"
#include "host/mouse.h"
#include "host/readings.h"
#include "host/settings.h"
#include "host/timing.h"
#include "host/video.h"
#include "program_frame.h"

namespace host {

namespace {

struct HostState {
    bool booted = false;
};

// Set by the signal handlers.
volatile sig_atomic_t quit_pending = 0;
volatile sig_atomic_t interrupts = 0;    // Ctrl+C not served yet (inside the PC)
volatile sig_atomic_t stop_pending = 0;  // SIGTERM, SIGHUP or SIGQUIT not served yet
volatile sig_atomic_t stop = 0;          // what stop_signal() says

HostState& state()
{
    static HostState s;
    return s;
}

// A process of its own, outside the PC: the terminal is left usable however it is stopped.
void on_signal(int sig)
{
    for (const ProgramEvents& e : program_observers())
        if (e.stopped_by_signal) e.stopped_by_signal();
    files::discard_outputs_from_signal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Ctrl+C asks a program with a quit handler to quit; a second one, before it has, stops it.
void on_interrupt(int sig)
{
    if (current_program().quit_handler && !quit_pending) {
        quit_pending = 1;
        return;
    }
    on_signal(sig);
}

// Inside the PC a signal is served by the running program at its next wait or poll.
void on_pc_interrupt(int)
{
    interrupts = 1;
}

void on_pc_stop(int sig)
{
    stop_pending = sig;
    stop = sig;
}

// The PC's end: each part that keeps something of the run (the recorder) finishes it.
int finishing(int code)
{
    for (const ProgramEvents& e : program_observers())
        if (e.finishing) code = e.finishing(code);
    return code;
}

// Standard error's line is on the text screen: written from a row's start, as the console writes
// it after a newline, across the rows it wraps onto.
bool in_sight(const std::string& line)
{
    const Video& v = video();
    std::string screen;
    for (const TextCell& cell : v.text) screen += static_cast<char>(cell.chr);
    for (std::size_t at = 0; at < screen.size(); at += text_columns)
        if (screen.compare(at, line.size(), line) == 0) return true;
    return false;
}

// A launch that fails without a terminal: the player reads only the window, so the lines said
// on standard error that are not in sight there (said over a picture, or drawn over since) go on
// the text screen, which then stays there until a key (the front end's end). A picture in mode 19
// gives way to the text screen, as at a return to DOS.
void leave_messages_on_screen()
{
    constexpr std::uint8_t light_red = 0x0C;
    if (!frontend_if_any() || !console::in_window()) return;
    const bool picture = video().mode == 19;
    std::vector<std::string> unseen;
    for (const std::string& line : messages_said())
        if (!line.empty() && (picture || !in_sight(line))) unseen.push_back(line);
    if (unseen.empty()) return;
    if (picture)
        bios::set_mode(3);
    else if (video().cursor_column != 0)
        console::write("\n", light_red);
    for (const std::string& line : unseen) console::write(line + "\n", light_red);
}

// The PC's end after its last program: a failure is shown, then the front end closes.
int end_front_end(int code)
{
    if (code != 0) leave_messages_on_screen();
    if (Frontend* fe = frontend_if_any()) {
        fe->shutdown();
        if (!fe->outputs_written() && code == 0) code = 2;
    }
    return code;
}

[[noreturn]] void end_by_signal(int sig)
{
    current_program().by_signal = sig;
    exit_program(128 + sig);
}

void boot_pc(const char* program)
{
    state().booted = true;
    settings::read();
    // A replay plays back on the headless host with the settings it was recorded with.
    [[maybe_unused]] bool replay = false;
    for (const ProgramEvents& e : program_observers())
        if (e.powering_on && e.powering_on(program)) replay = true;
    const settings::Values& v = settings::values();
#ifdef __EMSCRIPTEN__
    // In the page the browser's front end runs on real time, or on the virtual clock headless.
    std::unique_ptr<Frontend> fe = make_web_frontend();
    // A game of two pages, played or watched: the page's script has a data channel to the other
    // page.
    if (v.net_host_code || !v.net_join_code.empty() || !v.net_watch_code.empty())
        fe = make_net_frontend(std::move(fe), program);
#else
    std::unique_ptr<Frontend> fe =
        v.headless || replay ? make_headless_frontend() : make_sdl_frontend();
    // A game on two machines runs the PC in step with the other machine's.
    const bool hosting = v.net_host_port != 0 || v.net_host_code;
    const bool joining = !v.net_join.empty() || !v.net_join_code.empty();
    const bool watching = !v.net_watch.empty() || !v.net_watch_code.empty();
    if (hosting || joining || watching) {
        const char* refused = hosting && joining
                                  ? "RUCKON_NET_HOST and RUCKON_NET_JOIN cannot both be given"
                              : watching && (hosting || joining)
                                  ? "RUCKON_NET_WATCH cannot be given with RUCKON_NET_HOST or "
                                    "RUCKON_NET_JOIN"
                              : replay ? "a replay runs on one machine: RUCKON_NET_HOST and "
                                         "RUCKON_NET_JOIN cannot be given with it"
                                       : nullptr;
        if (refused) {
            std::fprintf(stderr, "%s: %s\n", program, refused);
            std::_Exit(2);
        }
        fe = make_net_frontend(std::move(fe), program);
    }
#endif
    use_frontend(std::move(fe));
    mouse().installed = v.mouse && frontend().has_pointer_display();
    if (!in_pc()) {
        std::signal(SIGINT, on_interrupt);
        std::signal(SIGTERM, on_signal);
        std::signal(SIGHUP, on_signal);
        std::signal(SIGQUIT, on_signal);
    }
    load_default_palette(video().mode);
}

}  // namespace

void boot(const char* program)
{
    ProgramFrame& f = current_program();
    if (f.booted) return;
    f.booted = true;
    f.name = program;
    if (!state().booted)
        boot_pc(program);
    else
        for (const ProgramEvents& e : program_observers())
            if (e.booted) e.booted(program);
    frontend().program_started();
}

void install_signal_handlers()
{
    struct sigaction served {};
    served.sa_handler = on_pc_stop;
    sigemptyset(&served.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &served, nullptr);
    served.sa_handler = on_pc_interrupt;
    sigaction(SIGINT, &served, nullptr);
}

int stop_signal()
{
    return stop;
}

void serve_stop_signal()
{
    if (!in_pc()) return;
    if (const int sig = stop_pending; sig != 0) {
        stop_pending = 0;
        end_by_signal(sig);
    }
    if (!interrupts) return;
    interrupts = 0;
    const ProgramFrame& f = current_program();
    if (f.quit_handler && !quit_pending && !f.quitting) {
        quit_pending = 1;
        return;
    }
    // A program without an answer to Ctrl+C, or a second Ctrl+C: it ends as the signal ends it.
    stop = SIGINT;
    end_by_signal(SIGINT);
}

void reset_for_tests()
{
    HostState& s = state();
    if (Frontend* fe = frontend_if_any()) fe->shutdown();
    use_frontend(nullptr);
    reset_devices();
    quit_pending = 0;
    s.booted = false;
    const std::string name = program_name();
    reset_programs();
    boot(name.c_str());
}

const std::string& program_name()
{
    return current_program().name;
}

// A device that needs the front end before any program booted: the PC powers on, as DOS boots.
const struct FirstUse {
    FirstUse()
    {
        on_first_use([] { boot(program_name().c_str()); });
        name_messages_by(program_name);
    }
} first_use;

void exit_program(int code)
{
    ProgramFrame& f = current_program();
    if (!f.exiting) {
        f.exiting = true;
        if (!in_pc()) {
            code = end_front_end(finishing(code));
        }
        for (const ProgramEvents& e : program_observers())
            if (e.leaving) e.leaving(f.by_signal != 0);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (in_pc()) throw ProgramExit{code};
    std::exit(code);
}

int end_pc(int code, int signal)
{
    // Stopped by a signal, the PC ends as a killed process does: an unfinished output is taken
    // away, a recording is left without its end.
    if (signal != 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        files::discard_outputs_from_signal();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    code = end_front_end(finishing(code));
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

const AfterWait quit_served{serve_quit_request};

void on_quit_request(QuitHandler handler)
{
    current_program().quit_handler = handler;
}

void request_quit()
{
    if (!current_program().quit_handler) exit_program(0);
    quit_pending = 1;
}

void serve_quit_request()
{
    serve_stop_signal();
    ProgramFrame& f = current_program();
    if (f.quitting || !f.quit_handler || !readings().quit(quit_pending != 0)) return;
    f.quitting = true;
    quit_pending = 0;
    f.quit_handler();
    exit_program(0);
}

}  // namespace host
