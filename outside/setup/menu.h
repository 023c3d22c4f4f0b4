// SETUP in the terminal: the settings chosen with the arrow keys and Enter.
#pragma once

#include <string>

namespace setup {

// Offers every setting, starting from `item`, and leaves the choices in it. False when the
// user left with Esc (or the input ended). Raw mode, colours and cursor are restored after.
bool choose_settings(std::string& item);

}  // namespace setup
