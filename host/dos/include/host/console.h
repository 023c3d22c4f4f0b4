// The text screen written as a terminal is written, for the programs that write their pages to
// standard output (run's report, SETUP's pages), so that the screen holds them too: for the
// window, and for the headless host's shots. Text written here is taken to be on standard output
// already; the end of the program does not write the screen there again. What the programs write
// to standard output and standard error (messages.h write_stream) is shown here too while the
// text screen is in the window. Also the keys typed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/video.h"

namespace host::console {

// The front end shows the text screen in its window (RUCKON_TEXT, frontend.h). Boots the host.
bool in_window();

// Code page 437 characters at the cursor in `attr`; '\n' starts the next line (a line written
// to its last column wraps only when more follows, as a terminal's does), the screen scrolling up
// one line from the bottom row; '\r' goes back to the line's start.
void write(std::string_view chars, std::uint8_t attr);
// The page the end of the program writes to standard output where that is not a terminal: the
// screen, or, when the streams' text was shown over a page the program drew itself, that page as
// it was drawn (the streams have their text already).
const std::array<TextCell, text_columns * text_rows>& page_for_output();
// The screen blank in `attr`, the cursor in the top left corner; nothing is written on it.
void clear(std::uint8_t attr);
// Shows the screen now: a window opened for the text screen goes when nothing is written on it,
// as before another program takes the display.
void show();
// Shows the screen now, and waits for the next keystroke typed into the window: its scan code.
std::uint8_t wait_key();
// Throws away the keystrokes already typed.
void drop_keys();

}  // namespace host::console
