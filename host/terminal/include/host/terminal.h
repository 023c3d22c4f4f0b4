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
// Colours back to normal and the cursor visible, after anything; a cursor shape that was set
// goes back to the terminal's own.
void restore();

// restore() for a signal handler: async-signal-safe.
void restore_from_signal();

// The BIOS cursor shape (INT 10h function 01h), scan lines `start_line`..`end_line` of the
// 16-line cell, and the cursor shown: lines in the bottom quarter of the cell only are the
// terminal's underline cursor, others its block. Nothing happens when standard output is not a
// terminal.
void cursor_shape(int start_line, int end_line);

// The escape sequence for text attribute `attr` in the 16 ANSI colours.
std::string ansi_attribute(std::uint8_t attr);

// True: the terminal registered itself with the clock, the adapter and DOS (host/parts.cpp
// names it).
extern const bool registered;

}  // namespace host::terminal
