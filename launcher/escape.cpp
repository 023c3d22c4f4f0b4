// The closing wait of the no-sound path: the game's page stays in the terminal, or the window,
// until Esc.
#include <poll.h>
#include <unistd.h>

#include "host/console.h"
#include "host/keyboard.h"
#include "host/input_tap.h"
#include "host/record.h"
#include "host/settings.h"
#include "host/tty_keys.h"
#include "host/video.h"
#include "launcher.h"
#include "scancodes.h"

namespace launcher {

namespace {

using host::tty_keys::Key;

// How long one look at the terminal waits for a key before the PC's keyboard is looked at again.
constexpr int terminal_look_ms = 10;

// The make code of a key the terminal told apart, or 0.
std::uint8_t make_code_of(Key key)
{
    switch (key) {
        case Key::escape:
            return scancode::esc;
        case Key::enter:
            return scancode::enter;
        case Key::up:
            return scancode::up;
        case Key::down:
            return scancode::down;
        case Key::left:
            return scancode::left;
        case Key::right:
            return scancode::right;
        case Key::other:
            return 0;
    }
    return 0;
}

// The keys typed in the terminal since the last look go to the PC's keyboard, as if typed on it;
// false once the terminal's input has ended.
bool take_terminal_keys()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, terminal_look_ms) <= 0) return true;
    bool end_of_input = false;
    for (const Key key : host::tty_keys::read_keys(end_of_input)) {
        if (const std::uint8_t code = make_code_of(key); code != 0) {
            host::press_key(code);
            host::key_up(code);
        }
    }
    return !end_of_input;
}

}  // namespace

// The wait reads the PC's keyboard, whatever feeds it: the window, the headless host's script, a
// replayed recording, or the terminal, whose keys are put on it here. Every way reads it alike,
// so that a launch recorded in the window or the terminal replays headless. Keys typed while the
// game ran, Esc included, are dropped first. With none of them there is nobody to type the Esc
// (the headless host without a script, the terminal's input at its end, and no window): the
// wait is over at once.
void wait_for_escape()
{
    const bool in_window = host::console::in_window();
    const bool replaying = host::recording::replaying();
    // A replay's keys are the recording's; the terminal is left alone.
    bool from_terminal = !in_window && host::tty_keys::stdin_is_tty() && !replaying;
    const host::settings::Values& v = host::settings::values();
    const bool from_script = v.headless && !v.script.empty();
    if (!in_window && !from_terminal && !replaying && !from_script) return;
    if (from_terminal) {
        // Dropped before the single-key mode is set: a flush after it could also throw away a
        // key (Ctrl+C among them) typed just after the mode changed, before the terminal had
        // read it.
        host::tty_keys::drop_pending();
        host::tty_keys::enter_raw();
    }
    host::console::drop_keys();
    if (in_window) {
        // The page is shown while a key is awaited, even with nothing written on it.
        host::video().text_written = true;
        host::console::show();
    }
    for (;;) {
        if (from_terminal) {
            from_terminal = take_terminal_keys();
            if (!from_terminal && !from_script) break;
        }
        if (!host::bios::key_available()) continue;
        if (host::bios::read_key().scan == scancode::esc) break;
    }
    host::tty_keys::leave_raw();
}

}  // namespace launcher
