// SETUP in the terminal or the window: the settings chosen with the arrow keys and Enter.
#pragma once

#include <string>

namespace setup {

// Offers every setting, starting from `item`, and leaves the choices in it. False when the
// user left with Esc (or the input ended). In the terminal, raw mode, colours and cursor are
// restored after; `in_window`: on the PC's text screen, with the keys typed into the window.
bool choose_settings(std::string& item, bool in_window = false);

}  // namespace setup
