// The text screen in the terminal: on a modern desktop the DOS text screen is the terminal the
// programs were started from. A terminal gets ANSI colour; anything else gets plain lines.
#pragma once

#include <cstdint>
#include <string>

namespace host::terminal {

// Standard output is a terminal.
bool is_tty();
// The terminal shows 24-bit colour (COLORTERM is truecolor or 24bit).
bool has_truecolor();

// The video mode changed: entering mode 3 clears the terminal.
void mode_set(std::uint8_t mode);
// A retrace start passed in mode 3: redraw what the text screen shows.
void present();
// The program ends: a written text screen is left in the terminal (on a terminal with the
// cursor where the BIOS cursor is; otherwise as plain lines).
void finish();
// Colours back to normal and the cursor visible, after anything.
void restore();

// A code page 437 character as UTF-8, with the glyphs of the control codes.
std::string cp437_to_utf8(std::uint8_t chr);
// The escape sequence for text attribute `attr` in the 16 ANSI colours.
std::string ansi_attribute(std::uint8_t attr);

}  // namespace host::terminal
