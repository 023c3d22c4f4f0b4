// The credits page: six lines of dotted text over the credits picture.
#pragma once

#include <string>

#include "tarvo.h"

// Shows the page until a key or the left mouse button; the caller has faded to black, and the
// page fades back to black before it returns.
void show_creds();

namespace padcreds {

inline constexpr integer cfads = 3;  // pause per fade step, ms
inline constexpr int line_count = 6;
inline constexpr int cre_columns = 152;
inline constexpr int cre_rows = 7;
inline constexpr std::uint32_t line_bytes = cre_columns * cre_rows;
inline constexpr std::uint32_t crepnt_bytes = line_bytes * line_count;

// The six lines, 19 characters each.
const std::string& line_text(int n);

// Renders the six lines through the font into `cre`.
void setupcre(byte* cre);

}  // namespace padcreds
