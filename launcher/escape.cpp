// The closing wait of the no-sound path: the game's page stays in the terminal, or the window,
// until Esc.
#include <algorithm>

#include "host/console.h"
#include "host/tty_keys.h"
#include "launcher.h"
#include "scancodes.h"

namespace launcher {

// Keys typed while the game ran, Esc included, are dropped first. The wait blocks in the read,
// so it takes no time while nothing is typed.
void wait_for_escape()
{
    using host::tty_keys::Key;
    if (host::console::in_window()) {
        host::console::drop_keys();
        while (host::console::wait_key() != scancode::esc) {}
        return;
    }
    // Dropped before the single-key mode is set: a flush after it could also throw away a key
    // (Ctrl+C among them) typed just after the mode changed, before the terminal had read it.
    host::tty_keys::drop_pending();
    host::tty_keys::enter_raw();
    for (;;) {
        bool end_of_input = false;
        const std::vector<Key> keys = host::tty_keys::read_keys(end_of_input);
        if (end_of_input || std::find(keys.begin(), keys.end(), Key::escape) != keys.end()) break;
    }
    host::tty_keys::leave_raw();
}

}  // namespace launcher
