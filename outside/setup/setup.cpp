// SETUP, the program a user runs first: it writes the sound settings that run reads from
// ruckon.cfg, chosen in the terminal or given as five characters (setup 52513).
#include <cstdio>
#include <string>

#include "host/console.h"
#include "host/host.h"
#include "host/messages.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/tty_keys.h"
#include "menu.h"
#include "pc/entries.h"
#include "settings.h"

namespace {

constexpr int exit_written = 0;
constexpr int exit_left = 1;
constexpr int exit_refused = 2;
constexpr int exit_failed = 3;

int save(const std::string& item)
{
    if (const auto error = setup::write_settings(item)) {
        host::write_stream(host::Stream::error, setup::fitted("setup: " + *error, 7));
        return exit_failed;
    }
    const std::string saved = "Sound settings saved in ruckon.cfg: " + setup::describe(item) + ".";
    host::write_stream(host::Stream::output, setup::fitted(saved, 2));
    return exit_written;
}

int from_parameter(const std::string& item)
{
    if (const auto why = setup::refusal(item)) {
        host::write_stream(host::Stream::error, setup::fitted("setup: " + *why, 7));
        return exit_refused;
    }
    return save(item);
}

// The host is started only here, for its window: SETUP's other ways need none of it.
bool window_possible()
{
    const host::settings::Values& v = host::settings::values();
    if (v.headless || v.text == host::settings::Text::terminal) return false;
    host::boot("setup");
    return host::console::in_window();
}

int in_terminal()
{
    const bool in_terminal = host::tty_keys::stdin_is_tty() && host::terminal::is_tty() &&
                             host::settings::values().text != host::settings::Text::window;
    // Without a terminal the pages go to the window, where there is a display for one.
    const bool in_window = !in_terminal && window_possible();
    if (!in_terminal && !in_window) {
        host::write_stream(host::Stream::error,
                           "setup: no terminal to choose the settings in; give them as one "
                           "parameter\n" +
                               setup::usage());
        return exit_refused;
    }
    std::string item = setup::current_or_usual();
    if (!setup::choose_settings(item, in_window)) {
        host::write_stream(host::Stream::output, "Nothing saved.\n");
        return exit_left;
    }
    return save(item);
}

}  // namespace

int pc::setup_main(int argc, char** argv)
{
    host::settings::read();
    if (argc == 2) {
        const std::string arg = argv[1];
        if (arg == "-h" || arg == "--help") {
            host::write_stream(host::Stream::output, setup::usage());
            return exit_written;
        }
        return from_parameter(arg);
    }
    if (argc > 2) {
        host::write_stream(host::Stream::error, setup::usage());
        return exit_refused;
    }
    return in_terminal();
}
